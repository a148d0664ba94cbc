/*
 * Turns the language tags a system or a player gives into the code of a shipped language, then
 * puts that language's catalogue in use. Tags are tried in order of preference, each reduced to a
 * language and a region before it is compared with the shipped codes. Loading builds a file path
 * from the code, so it expects a matched code, not a raw tag. When nothing matches or a catalogue
 * cannot be loaded, the result is English, which has no catalogue.
 */
#include "app/language.h"

#include <iostream>
#include <memory>

#include "platform/files.h"
#include "platform/i18n.h"

namespace qv {

const std::vector<Language>& shippedLanguages() {
    static const std::vector<Language> all = {
        {"en", "English"},
        {"es", "Español"},
        {"fr", "Français"},
        {"de", "Deutsch"},
        {"pt_BR", "Português (Brasil)"},
        {"ar", "العربية"},
    };
    return all;
}

namespace {
// "pt-br.UTF-8@euro" as "pt" and "BR".
std::pair<std::string, std::string> split(std::string_view tag) {
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::string lang, region;
    std::size_t sep = tag.find_first_of("_-");
    for (char c : tag.substr(0, sep))
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // At most two characters are kept, so "zh-Hant" gives the region "HA" and can then match by
    // language alone.
    if (sep != std::string_view::npos)
        for (char c : tag.substr(sep + 1, 2))
            region += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {lang, region};
}
}  // namespace

std::string matchLanguage(std::string_view tag, const std::vector<Language>& among) {
    auto [lang, region] = split(tag);
    if (lang.empty()) return "";
    std::string whole = region.empty() ? lang : lang + "_" + region;
    for (const Language& l : among)
        if (whole == l.code) return l.code;
    // Reached only without an exact match: "pt_PT" equals no code, but its "pt" equals the
    // language of "pt_BR". The first such entry wins.
    for (const Language& l : among)
        if (split(l.code).first == lang) return l.code;
    return "";
}

std::vector<std::string> environmentLanguages(const std::function<const char*(const char*)>& env) {
    auto get = [&](const char* name) -> std::string {
        const char* v = env(name);
        return v ? v : "";
    };
    std::string locale = get("LC_ALL");
    if (locale.empty()) locale = get("LC_MESSAGES");
    if (locale.empty()) locale = get("LANG");
    std::string base = locale.substr(0, locale.find_first_of(".@"));
    // Returns before LANGUAGE is read, so its list cannot override a C locale.
    if (base == "C" || base == "POSIX") return {"en"};
    std::vector<std::string> out;
    std::string list = get("LANGUAGE");
    // Empty entries are skipped: "fr::de" gives "fr" and "de", and an empty list gives nothing.
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    if (!locale.empty()) out.push_back(locale);
    return out;
}

std::string pickLanguage(const std::vector<std::string>& tags, const std::vector<Language>& among) {
    for (const std::string& t : tags)
        if (std::string code = matchLanguage(t, among); !code.empty()) return code;
    return "en";
}

bool useLanguage(const Files& files, const std::string& code) {
    if (code == "en" || code.empty()) {
        useCatalogue(nullptr);
        return true;
    }
    const std::string path = files.resource("locale/" + code + ".mo");
    auto bytes = Files::readAll(path, size_t{4} << 20);
    // Stands as the reason when the file could not be read and fromMo never ran.
    std::string why = "missing";
    std::optional<Catalogue> c;
    if (bytes) c = Catalogue::fromMo(*bytes, &why);
    if (!c) {
        std::cerr << path << ": " << why << "; the game stays in English\n";
        // Drops any earlier catalogue, so the texts agree with the "en" that applyLanguage records
        // on false.
        useCatalogue(nullptr);
        return false;
    }
    useCatalogue(std::make_shared<const Catalogue>(std::move(*c)));
    return true;
}

}  // namespace qv
