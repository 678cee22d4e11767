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
};
