// Right to left's tests: Arabic words to set, the game switched to a language written right to
// left, and the screens made again in it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/language.h"
#include "platform/i18n.h"
#include "tests/test_support.h"

namespace qv::test {

inline const std::string ahmad = "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF";  // أحمد
inline const std::string ali = "\xD8\xB9\xD9\x84\xD9\x8A";            // علي
inline const std::string beh = "\xD8\xA8";  // ب, which joins on both sides

// A compiled catalogue (.mo) of a few messages, its header first, as msgfmt writes one.
inline std::string mo(const std::string& language, std::map<std::string, std::string> messages) {
    messages[""] = "Content-Type: text/plain; charset=UTF-8\nLanguage: " + language +
                   "\nPlural-Forms: nplurals=2; plural=(n != 1);\n";
    const auto n = static_cast<std::uint32_t>(messages.size());
    std::string out;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::uint32_t strings = 28 + 16 * n, at = strings;
    std::string pool;
    std::vector<std::uint32_t> tables;
    for (const auto& [id, _] : messages) {
        tables.insert(tables.end(), {static_cast<std::uint32_t>(id.size()), at});
        at += static_cast<std::uint32_t>(id.size()) + 1;
        pool += id + '\0';
    }
    for (const auto& [_, text] : messages) {
        tables.insert(tables.end(), {static_cast<std::uint32_t>(text.size()), at});
        at += static_cast<std::uint32_t>(text.size()) + 1;
        pool += text + '\0';
    }
    for (std::uint32_t v : {0x950412deu, 0u, n, 28u, 28 + 8 * n, 0u, strings}) word(v);
    for (std::uint32_t v : tables) word(v);
    return out + pool;
}

// The game in a language written right to left, from a small catalogue of its own.
inline void useArabic() {
    auto c = Catalogue::fromMo(mo("ar", {{"Back", "\xD8\xB1\xD8\xAC\xD9\x88\xD8\xB9"}}));
    ASSERT_TRUE(c);
    useCatalogue(std::make_shared<const Catalogue>(std::move(*c)));
    ASSERT_TRUE(rightToLeft());
}

struct Mirrored : ::testing::Test {
    Harness h;
    void SetUp() override { h.startQuietly(); }
    void TearDown() override { useCatalogue(nullptr); }
    // Arabic from here on, every screen made again when next shown (as the settings do).
    void arabic() {
        useArabic();
        remake();
    }
    // The same with the shipped Arabic catalogue: its own words, of their own widths.
    void shippedArabic() {
        ASSERT_TRUE(useLanguage(Files{resources(), ""}, "ar"));
        ASSERT_TRUE(rightToLeft());
        remake();
    }
    void remake() {
        auto& scenes = h.rt.scenes();
        const std::string here = scenes.current();
        const std::vector<std::string> made(scenes.visited().begin(), scenes.visited().end());
        for (const std::string& name : made) scenes.removeScene(name);
        scenes.gotoScene(here);
        h.advance(600);
    }
    const ImageObj* back() {
        for (DisplayObject* o : onScreen(h.rt))
            if (o->tag == DisplayObject::kBackTag) return static_cast<const ImageObj*>(o);
        return nullptr;
    }
};

// The middle of a box across.
inline float middleX(const Box& b) {
    return b.x + b.w / 2;
}

inline bool isImage(const DisplayObject& o, const char* path) {
    return o.kind() == DisplayObject::Kind::Image && static_cast<const ImageObj&>(o).path() == path;
}

}  // namespace qv::test
