// The emoji atlas holds every emoji the game draws: a template or the code that uses one the
// atlas lacks fails here, named with the file, until tools/make-emoji-atlas.sh bakes it in.

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EmojiScan.h"
#include "engine/render/internal/EmojiAtlas.h"
#include "support/TestWorld.h"
#include "support/TextFiles.h"

using testing_support::ReadFile;

namespace {

const std::filesystem::path kAssets = LAMPLIT_ASSET_DIR;

// Which characters the game's own text fonts draw, as the renderer asks them.
class TextFonts {
  public:
    TextFonts() {
        if (!TTF_WasInit()) TTF_Init();
        regular_ = TTF_OpenFont((kAssets / "fonts/DejaVuSans.ttf").string().c_str(), 32);
        bold_ = TTF_OpenFont((kAssets / "fonts/DejaVuSans-Bold.ttf").string().c_str(), 32);
    }
    ~TextFonts() {
        if (regular_) TTF_CloseFont(regular_);
        if (bold_) TTF_CloseFont(bold_);
    }
    TextFonts(const TextFonts&) = delete;
    TextFonts& operator=(const TextFonts&) = delete;
    bool Open() const { return regular_ && bold_; }
    emojiscan::TextCovers Covers() const {
        return [this](char32_t c, bool bold) {
            return TTF_GlyphIsProvided32(bold ? bold_ : regular_, c) != 0;
        };
    }

  private:
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
};

engine::EmojiAtlasIndex ShippedIndex() {
    std::string error;
    auto index = engine::EmojiAtlasIndex::Parse(
        ReadFile(kAssets / engine::EmojiAtlasIndex::kIndexFile), error);
    EXPECT_TRUE(index) << error;
    return index.value_or(engine::EmojiAtlasIndex{});
}

// One line per emoji the atlas lacks, naming the files that use it and the fix.
std::vector<std::string> MissingFromAtlas(const emojiscan::Uses& uses,
                                          const engine::EmojiAtlasIndex& index) {
    std::vector<std::string> missing;
    for (const auto& [sequence, files] : uses) {
        if (index.Find(sequence)) continue;
        std::string line =
            "the emoji \"" + sequence + "\" (" + emojiscan::CodePoints(sequence) + ") used by";
        for (const auto& file : files) line += " " + file;
        missing.push_back(line +
                          " is not in the emoji atlas: run tools/make-emoji-atlas.sh and commit "
                          "assets/fonts/emoji-atlas.png and .json");
    }
    return missing;
}

}  // namespace

TEST(EmojiAtlasTest, EveryEmojiOfTheTemplatesAndTheCodeIsInTheAtlas) {
    TextFonts fonts;
    ASSERT_TRUE(fonts.Open()) << "the text fonts are missing from " << kAssets / "fonts";
    std::vector<std::string> problems;
    const auto uses = emojiscan::ScanGame(kAssets, LAMPLIT_SOURCE_DIR, fonts.Covers(), problems);
    for (const auto& problem : problems) ADD_FAILURE() << problem;
    EXPECT_GT(uses.size(), 100u) << "the scan found the game's emoji";
    for (const auto& line : MissingFromAtlas(uses, ShippedIndex())) ADD_FAILURE() << line;
}

TEST(EmojiAtlasTest, EveryCellLiesInsideThePicture) {
    const auto index = ShippedIndex();
    SDL_Surface* picture =
        IMG_Load((kAssets / engine::EmojiAtlasIndex::kPictureFile).string().c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_GT(index.lineHeight, 0);
    for (const auto& [sequence, cell] : index.cells) {
        EXPECT_TRUE(cell.w > 0 && cell.h > 0 && cell.x + cell.w <= picture->w &&
                    cell.y + cell.h <= picture->h && cell.advance > 0)
            << sequence;
    }
    SDL_FreeSurface(picture);
}

// The scan splits texts as the renderer does: pictures whole, emoji out of texts with their
// joiners and style selectors, and nothing the text font draws itself.
TEST(EmojiAtlasTest, TheScanFindsTheEmojiTheRendererWouldAskFor) {
    TextFonts fonts;
    ASSERT_TRUE(fonts.Open());
    struct Case {
        std::string text;
        std::vector<std::string> emoji;
    } cases[] = {
        {"emoji:🐱", {"🐱"}},
        {"emoji:🏴‍☠️", {"🏴‍☠️"}},
        {"So hot! 🥵", {"🥵"}},
        {"Yum! 😄", {}},                       // the text font has this face itself
        {"➡️ 🪣", {"➡️", "🪣"}},  // an arrow the text font has, asked for as emoji
        {"NEXT  ▶", {}},                      // drawn by the text font
        {"A swimmer 🏊‍♀️!", {"🏊‍♀️"}},  // one sequence, joiner and all
        {"Lamp", {}},
        {"emoji:", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emojiscan::EmojiIn(c.text, false, fonts.Covers()), c.emoji) << c.text;
}

// A new level with an emoji the atlas lacks, in a picture, in a text and in the code: each is
// named with its file; a comment is no use of an emoji.
TEST(EmojiAtlasTest, ANewEmojiIsNamedWithItsFile) {
    TextFonts fonts;
    ASSERT_TRUE(fonts.Open());
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path / "assets/Levels");
    std::filesystem::create_directories(dir.path / "src/menus");
    std::ofstream(dir.path / "assets/Levels/Level99.json")
        << R"({"name": "Level99", "components": [{"type": "Image", "sprite": "emoji:🦄"},
              {"type": "Text", "text": "Honk 🪿", "bold": true}, {"type": "Image", "sprite": "emoji:🐱"}]})";
    std::ofstream(dir.path / "src/menus/Toast.cpp")
        << "// 🦩 in a comment\nconst char* kToast = \"Well done 🦚\"; /* 🦜 */ char q = "
           "'\"';\n";
    std::vector<std::string> problems;
    const auto uses =
        emojiscan::ScanGame(dir.path / "assets", dir.path / "src", fonts.Covers(), problems);
    EXPECT_TRUE(problems.empty());
    const auto missing = MissingFromAtlas(uses, ShippedIndex());
    ASSERT_EQ(missing.size(), 3u) << ::testing::PrintToString(missing);
    const auto has = [&](const std::string& emoji, const std::string& file) {
        for (const auto& line : missing)
            if (line.find("\"" + emoji + "\"") != std::string::npos &&
                line.find(file) != std::string::npos &&
                line.find("tools/make-emoji-atlas.sh") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("🦄", "Levels/Level99.json"));
    EXPECT_TRUE(has("🪿", "Levels/Level99.json"));
    EXPECT_TRUE(has("🦚", "src/menus/Toast.cpp"));
}

TEST(EmojiAtlasTest, AnIndexThatIsNotOursIsRefused) {
    for (const std::string bad :
         {"", "[]", "{\"lineHeight\": 128}", "{\"lineHeight\": 0, \"emoji\": {}}",
          "{\"lineHeight\": 128, \"emoji\": {\"🐱\": [0, 0, 136]}}",
          "{\"lineHeight\": 128, \"emoji\": {\"🐱\": [0, -1, 136, 128, 136]}}",
          "{\"lineHeight\": 128, \"emoji\": {\"🐱\": \"here\"}}"}) {
        std::string error;
        EXPECT_FALSE(engine::EmojiAtlasIndex::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    engine::EmojiAtlasIndex index;
    index.lineHeight = 128;
    index.cells["🐈‍⬛"] = {1, 2, 3, 4, 5};
    std::string error;
    const auto back = engine::EmojiAtlasIndex::Parse(index.ToJson(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->cells, index.cells);
    EXPECT_EQ(back->CodePoints().count(0x200D), 1u) << "the joiner belongs to a sequence";
}
