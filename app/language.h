// The game's languages: which ones ship, which the system asks for, which one is used.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Files;

struct Language {
    const char* code;     // the catalogue's name: po/CODE.po, locale/CODE.mo
    const char* ownName;  // as its speakers write it, for the chooser
};

// Every shipped language, English (the source texts) first.
const std::vector<Language>& shippedLanguages();

// The shipped language a system's tag asks for ("pt_BR.UTF-8", "fr-CA", "de"), or "" when none
// does. A region we have no catalogue for takes its language's ("pt_PT" gets "pt_BR").
std::string matchLanguage(std::string_view tag,
                          const std::vector<Language>& among = shippedLanguages());

// The tags the desktop asks for, most wanted first: LANGUAGE's list, then the first of LC_ALL,
// LC_MESSAGES and LANG. A locale set to C or POSIX asks for the source texts.
std::vector<std::string> environmentLanguages(const std::function<const char*(const char*)>& env);

// The first shipped language among the tags, or English.
std::string pickLanguage(const std::vector<std::string>& tags,
                         const std::vector<Language>& among = shippedLanguages());

// Reads locale/CODE.mo from the resources and makes it the one every text is read from
// (English needs none). False, with the game in English, when the catalogue is missing or
// damaged; the console says which.
bool useLanguage(const Files& files, const std::string& code);

}  // namespace qv
