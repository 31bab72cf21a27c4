// The translation template that "zof lang-template" writes: a complete
// translation file in English, one remark and one entry for every text of the
// module, the size entry of every dialog and the direction entry commented out.
#pragma once
#include <string>

// A text as it is written between the double quotes of an entry: backslash,
// double quote, line feed, carriage return and tab as escapes.
std::string EscapeTranslationText(const char* text);

// The whole template, lines ended by CR LF.
std::string TranslationTemplate();
