/*
 * Reduces language tags to one lower-case form and compares them in that form, so a device and the
 * game may spell the same language differently. The environment lookup returns its value raw, and
 * the matching normalises both sides itself, so one can feed the other directly.
 */
#include "platform/language.h"

#include <cstdlib>

namespace platform {

namespace {

// Expects a normalised tag, as only '-' splits it. Without one, find gives npos and the whole tag
// is returned.
std::string_view primary(std::string_view tag) { return tag.substr(0, tag.find('-')); }

}  // namespace

std::string normaliseLanguageTag(std::string_view tag) {
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") return {};
    std::string out;
    for (char c : tag) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if ((c == '_' || c == '-') && !out.empty() && out.back() != '-')
            out += '-';
        else
            return {};
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A primary subtag is two or three letters (ISO 639).
    const std::string_view first = primary(out);
    if (first.size() < 2 || first.size() > 3) return {};
    for (char c : first)
        if (c < 'a' || c > 'z') return {};
    return out;
}

std::string posixLanguage(const char* (*getenv)(const char*)) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv ? getenv(name) : std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

std::string pickLanguage(const std::vector<std::string>& preferred,
                         const std::vector<std::string>& available, const std::string& fallback) {
    for (const std::string& want : preferred) {
        const std::string w = normaliseLanguageTag(want);
        // An unusable tag must be skipped: its empty form would equal that of an unusable entry in
        // available.
        if (w.empty()) continue;
        // Exact matches are tried over the whole list first, so "pt-br" wins over an earlier "pt".
        for (const std::string& have : available)
            if (normaliseLanguageTag(have) == w) return have;
        for (const std::string& have : available)
            if (primary(normaliseLanguageTag(have)) == primary(w)) return have;
    }
    return fallback;
}

}  // namespace platform
