#pragma once

#include <QString>

// Reduces html that a server or another person wrote (public-account content and
// summaries) to a safe subset: formatting tags with plain attributes, balanced so the
// bubble around it stays whole. Scripts, styles, frames, forms and their content go;
// event attributes go; links keep only http, https and mailto addresses; pictures keep
// only http and https addresses, which the client's own fetch brings.
class MsgHtmlSanitizer {
public:
    static QString clean(const QString& html);
    // The cleaned html as a placeholder for a template: an empty span whose attribute
    // carries it. The page parses it into that span alone (MsgHtml::fillIsolated), so no
    // parser rule (an inner li closing an open div, a formatting element reopened after
    // its parent closed) can carry it out of its bubble, whatever its tag balance.
    static QString isolated(const QString& html);
};
