// Which Tesseract models serve each language index, and which Windows code
// page each code-page index stands for. engines/README.md explains the table.
#pragma once

#include <cstring>
#include <string>

namespace kova::engines {

inline constexpr int kLanguageCount = 8;
inline constexpr int kCodePageCount = 6;
inline constexpr int kEnglishLanguage = 2;
inline constexpr int kKoreanLanguage = 4;

// '+'-joined model names as Tesseract takes them.
inline const char* LanguageModels(int language) {
    static const char* const models[kLanguageCount] = {
        "chi_sim+eng", "chi_tra+eng", "eng", "jpn+eng", "kor+eng", "chi_sim", "chi_tra", "jpn",
    };
    return language >= 0 && language < kLanguageCount ? models[language] : nullptr;
}

// Windows code page of each code-page index.
inline unsigned CodePageNumber(int codePage) {
    static const unsigned pages[kCodePageCount] = {936, 950, 20932, 932, 936, 949};
    return codePage >= 0 && codePage < kCodePageCount ? pages[codePage] : 0;
}

// Calls visit(name) for every model file ("chi_sim.traineddata") a language
// needs; a language is available when all of them are installed.
template <typename Visit>
bool EveryModelFile(int language, Visit visit) {
    const char* models = LanguageModels(language);
    if (!models) return false;
    std::string list = models;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('+', start);
        if (end == std::string::npos) end = list.size();
        if (!visit(list.substr(start, end - start) + ".traineddata")) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace kova::engines
