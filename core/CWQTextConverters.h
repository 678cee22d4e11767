#pragma once

#include "core/CWQSeam.h"

#include <QString>

// The message-text converters of the records layer, which sits above this one, for the views
// that reach them through CWQUtil. The records layer installs its own at start-up; the
// fallback only escapes the text (never other people's text unescaped in a page) and gives
// a fragment back unchanged.
class CWQTextConverters : public CWQSeam<CWQTextConverters> {
public:
    virtual ~CWQTextConverters() = default;

    // User text as the HTML fragment of the web views; linksOnly marks links and nothing else.
    virtual QString textToHtml(const QString& text, bool linksOnly);
    // A rendered fragment back to text: location-link openings removed, emoticons as their codes.
    virtual QString htmlToText(const QString& html);
};

template <> CWQSeamSlot CWQSeam<CWQTextConverters>::s_slot;
