// zof lang-template: writes the translation template, a complete translation
// file with the English texts, for translators to start from.
#pragma once
#include <string>
#include <vector>

int RunLangTemplateCommand(const std::vector<std::string>& args);
