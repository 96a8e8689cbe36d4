// The scene file: the same scene written in YAML and in JSON reads to the same Scene, with model
// paths resolved beside the file and each model file listed once; anything else is refused whole
// with one line that names the file, the place and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "scene_file.h"
#include "support/test_video.h"

using namespace arv;

namespace arv {

// These operators stand in arv, the namespace of the types, so that argument-dependent lookup
// finds them from inside gtest's EXPECT_EQ and the == of std::vector and std::tuple. In the
// unnamed namespace below, those templates would not see them.
bool operator==(const Content& a, const Content& b) {
    // std::tie compares references field by field and the numbers exactly, with no tolerance. A
    // field added to Content has to be added to both ties, or the tests pass whatever its value.
    return std::tie(a.model, a.fit, a.scale, a.offset, a.rotate) ==
           std::tie(b.model, b.fit, b.scale, b.offset, b.rotate);
}
bool operator==(const MarkerContent& a, const MarkerContent& b) {
    return std::tie(a.id, a.side, a.content) == std::tie(b.id, b.side, b.content);
}
bool operator==(const BoardMarker& a, const BoardMarker& b) {
    return std::tie(a.id, a.center, a.side) == std::tie(b.id, b.center, b.side);
}
// The vector of markers compares by length and then in order, so the same markers listed in
// another order make a different board.
bool operator==(const Board& a, const Board& b) {
    return std::tie(a.name, a.markers, a.content) == std::tie(b.name, b.markers, b.content);
}

}  // namespace arv

namespace {

// Binary mode writes each newline as the one byte given, so sizes and columns are the same on
// every platform. The unnamed stream is closed at the end of the statement, so the contents are in
// the file before a reader opens it. An existing file is replaced.
void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// Needed for texts of more than one character, since std::string's count constructor repeats a
// single one. Zero or fewer times gives an empty string.
std::string repeated(const std::string& text, long long times) {
    std::string out;
    for (long long i = 0; i < times; ++i) out += text;
    return out;
}

// A directory with the model files the scenes name (the reader only needs them to be there) and
// a subdirectory for the scene files, whose model paths lead up out of it.
class SceneFile : public ::testing::Test {
  protected:
    // Runs before each TEST_F on a new fixture object. The directories come first because opening
    // an output stream does not create the folders in its path.
    void SetUp() override {
        std::filesystem::create_directories(dir.file("models"));
        std::filesystem::create_directories(dir.file("scenes"));
        for (const char* model : {"chair.glb", "models/lamp.obj", "bunny.3DS"})
            writeFile(dir.file(model), "");
    }

    // Reads a scene file of these contents; the problem when it is refused.
    bool read(const std::string& name, const std::string& contents, Scene& scene,
              std::string& problem) const {
        // Each file lands in scenes, one level below the models, which is why the scenes write
        // ../chair.glb. A second call with the same name overwrites the first file.
        writeFile(dir.file("scenes/" + name), contents);
        return readSceneFile(dir.file("scenes/" + name), scene, problem);
    }

    TempDir dir;
};

// Differs from the JSON below in spelling alone: -2e-3 for -0.002, +8 for 8, a quoted path, and
// ../models/../models/lamp.obj for ../models/lamp.obj. A value changed here has to change there
// and in the expected values of the test.
const char kYamlScene[] = R"(# a chair, a lamp on a board, the bunny anywhere else
markers:
  - id: 7
    side: 0.05
    model: ../chair.glb
    scale: 1.5
    offset: [0, 0.01, -2e-3]
    rotate: [0, 0, 90]
  - {id: +8, side: +0.025, model: '../chair.glb', scale: fit}  # signs as YAML writes them
boards:
  - name: desk
    markers: [{id: 20, center: [0, 0], side: 0.04}, {id: 21, center: [0.05, 0], side: 0.04}]
    model: ../models/../models/lamp.obj
    rotate: [-90, 0, 0]
default: {model: ../bunny.3DS}
)";

const char kJsonScene[] = R"({
  "markers": [
    {"id": 7, "side": 0.05, "model": "../chair.glb", "scale": 1.5, "offset": [0, 0.01, -0.002],
     "rotate": [0, 0, 90]},
    {"id": 8, "side": 0.025, "model": "../chair.glb", "scale": "fit"}
  ],
  "boards": [
    {"name": "desk",
     "markers": [{"id": 20, "center": [0, 0], "side": 0.04},
                 {"id": 21, "center": [0.05, 0], "side": 0.04}],
     "model": "../models/lamp.obj", "rotate": [-90, 0, 0]}
  ],
  "default": {"model": "../bunny.3DS"}
})";

TEST_F(SceneFile, TheSameSceneInYamlAndJsonReadsToTheSameScene) {
    // The expected paths hold no "..", so the reader has to fold scenes/../chair.glb into the
    // directory's own chair.glb for the comparison to hold.
    const std::string chair = dir.file("chair.glb"), lamp = dir.file("models/lamp.obj");
    // "scale: fit" sets the flag and leaves the number at 1.0, while a numeric scale such as
    // marker 7's 1.5 leaves the flag false. Offset and rotation stay at their defaults when the
    // scene gives none.
    Content fitted{chair, true, 1.0, {}, {}};
    const std::vector<MarkerContent> markers = {
        {7, 0.05, {chair, false, 1.5, {0, 0.01, -0.002}, {0, 0, 90}}}, {8, 0.025, fitted}};
    const Board desk = {
        "desk", {{20, {0, 0}, 0.04}, {21, {0.05, 0}, 0.04}}, {lamp, false, 1.0, {}, {-90, 0, 0}}};
    // std::pair deduces plain character pointers from the arrays, so both pairs have one type
    // although the texts differ in length. A braced list in a range-for needs that.
    for (const auto& [name, contents] :
         {std::pair{"scene.yml", kYamlScene}, std::pair{"scene.json", kJsonScene}}) {
        SCOPED_TRACE(name);
        // A new Scene for each format, so nothing read from the YAML can stand in for something
        // the JSON reading left out.
        Scene scene;
        std::string problem;
        ASSERT_TRUE(read(name, contents, scene, problem)) << problem;
        EXPECT_EQ(scene.markers, markers);
        EXPECT_EQ(scene.boards, std::vector<Board>{desk});
        // ASSERT rather than EXPECT, because the next line dereferences the content, which must
        // not happen when there is none.
        ASSERT_TRUE(scene.defaultContent);
        // The parentheses round the braced Content keep the preprocessor from taking its commas as
        // separators of macro arguments.
        EXPECT_EQ(*scene.defaultContent, (Content{dir.file("bunny.3DS"), false, 1.0, {}, {}}));
        // Each model once, as first named, however its path was written.
        EXPECT_EQ(sceneModelFiles(scene),
                  (std::vector<std::string>{chair, lamp, dir.file("bunny.3DS")}));
    }
}

// A board may take its markers from the description armarker --board writes beside its print,
// and its name too unless the scene gives one.
TEST_F(SceneFile, ABoardTakesItsMarkersFromABoardDescription) {
    // The description gives its unit as mm, and its numbers are expected to arrive unscaled: a
    // centre of -30 and a side of 50 stay so on the scene's board.
    writeFile(
        dir.file("models/board-2x1-20.yml"),
        "board: {name: board-2x1-20, unit: mm}\nmarkers:\n"
        "  - {id: 20, center: [-30, 0], side: 50}\n  - {id: 21, center: [30, 0], side: 50}\n");
    const std::vector<BoardMarker> markers = {{20, {-30, 0}, 50}, {21, {30, 0}, 50}};
    // Without a name of its own, and with one.
    const std::pair<std::string, std::string> names[] = {{"", "board-2x1-20"},
                                                         {"name: desk, ", "desk"}};
    // The first string is spliced in just after the opening brace, so it carries its own trailing
    // comma: "name: desk, " gives {name: desk, layout: ...}, and the empty one gives {layout:
    // ...}.
    for (const auto& [name, expected] : names) {
        Scene scene;
        std::string problem;
        ASSERT_TRUE(read(
            "board.yml",
            "boards:\n  - {" + name + "layout: ../models/board-2x1-20.yml, model: ../chair.glb}\n",
            scene, problem))
            << problem;
        // Stops the test before boards[0] is indexed in an empty vector.
        ASSERT_EQ(scene.boards.size(), 1u);
        EXPECT_EQ(scene.boards[0].name, expected);
        EXPECT_EQ(scene.boards[0].markers, markers);
    }
}

// Models are found beside the scene file, not the working directory, however the scene's path
// is given; an absolute model path stays as it is.
TEST_F(SceneFile, ModelPathsAreResolvedBesideTheSceneFile) {
    // Written directly and not through read(), which would open the scene by the path dir.file
    // gives, where this test needs a relative one.
    writeFile(dir.file("scenes/default.yml"), "default: {model: ../chair.glb}\n");
    writeFile(dir.file("scenes/absolute.yml"), "default: {model: " + dir.file("bunny.3DS") + "}\n");
    // Relative to the working directory at this moment, so that directory must stay the same until
    // the scenes have been read.
    const std::string relative = std::filesystem::relative(dir.file("scenes")).string();
    for (const auto& [path, model] :
         {std::pair{relative + "/default.yml", dir.file("chair.glb")},
          std::pair{relative + "/absolute.yml", dir.file("bunny.3DS")}}) {
        SCOPED_TRACE(path);
        Scene scene;
        std::string problem;
        ASSERT_TRUE(readSceneFile(path, scene, problem)) << problem;
        // A default alone makes a valid scene, with both lists left empty.
        EXPECT_TRUE(scene.markers.empty() && scene.boards.empty());
        ASSERT_TRUE(scene.defaultContent);
        EXPECT_EQ(scene.defaultContent->model, model);
    }
}

// Positions are line:column, counted from 1. A bad value is reported where the value starts, an
// unknown or repeated key where the key starts, and a missing key at the map that lacks it, as in
// 2:5 for a marker without a model.
TEST_F(SceneFile, RefusesABrokenSceneWholeNamingThePlaceAndTheProblem) {
    // Left without its closing brace so that a case can add keys. The second line is 43 characters
    // long, so after ", " an added key starts at column 46, and the value of "scale: " at 53.
    // Rewording this text shifts the columns expected below.
    const std::string marker = "markers:\n  - {id: 1, side: 0.05, model: ../chair.glb";
    // Ends just before the marker list, whose bracket falls at column 45, its first map at 46 and
    // that map's id value at 51.
    const std::string board = "boards:\n  - {name: b, model: ../chair.glb, markers: ";
    // A valid description whose id 1 clashes with the id in the marker text above. The clash is
    // reported at the scene's layout value, 4:35, not at a place inside this file.
    writeFile(dir.file("layout.yml"),
              "board: {name: l}\nmarkers: [{id: 1, center: [0, 0], side: 1}]\n");
    // Its problem is reported with two positions: first the layout value in the scene, then, after
    // the path as written, the unknown key in this file at 2:19.
    writeFile(dir.file("bad-layout.yml"), "board: {name: l}\nmarkers: [{id: 1, size: 2}]\n");
    const struct {
        const char* what;
        // Bounds traced: in "markers: [[[..." the outer map is level 1 and the first bracket, at
        // column 10, level 2, so level 9 is at column 17. For the value bound, the map, its key
        // and the list count as three, so 65533 zeros still fit and the next, at column 10 + 2 *
        // 65533 + 1 = 131077, is refused.
        std::string contents;
        // A std::string because some messages hold paths in the temporary directory, known only
        // when the test runs. An empty file and one over 1 MiB are reported without a position.
        std::string message;  // after the file's path and ": "
    } cases[] = {
        {"empty", "", "empty"},
        {"not a map", "- 1\n", "1:1: scene: not a map but a list"},
        {"nothing to show", "{}", "1:1: shows nothing: no markers, boards or default"},
        {"broken YAML", "markers: [", "1:1: not YAML: end of sequence flow not found"},
        {"an unknown key", "markers: []\nmodels: []\n", "2:1: scene: unknown key models"},
        // Shown on one line, and cut short.
        {"an unknown key of two lines", "\"a\\nb\": 1", "1:1: scene: unknown key a\\x0ab"},
        {"a long word for a side",
         "markers:\n  - {id: 1, side: " + std::string(100, 'x') + ", model: ../chair.glb}",
         "2:19: side: not a number: " + std::string(64, 'x') + "..."},
        {"an unknown marker key", marker + ", size: 2}", "2:46: marker: unknown key size"},
        {"a key twice", marker + ", id: 2}", "2:46: id: given twice"},
        {"no model", "markers:\n  - {id: 1, side: 0.05}", "2:5: model: missing"},
        {"a model not there", "default: {model: gone.glb}",
         "1:18: model: gone.glb: no such file (" + dir.file("scenes/gone.glb") + ")"},
        {"a model that is a directory", "default: {model: ../models}",
         "1:18: model: ../models: not a file (" + dir.file("models") + ")"},
        {"a list for a model", "default: {model: [a]}", "1:18: model: not text but a list"},
        {"a word for an id", "markers:\n  - {id: seven, side: 1, model: ../chair.glb}",
         "2:10: id: not a whole number: seven"},
        {"a fraction for an id", "markers:\n  - {id: 1.5, side: 1, model: ../chair.glb}",
         "2:10: id: not a whole number: 1.5"},
        {"text for an id", R"({"markers": [{"id": "7", "side": 1, "model": "../chair.glb"}]})",
         "1:21: id: not a whole number: 7"},
        {"id 1024", "markers:\n  - {id: 1024, side: 1, model: ../chair.glb}",
         "2:10: id: 1024 is not within 0..1023"},
        {"id -1", "markers:\n  - {id: -1, side: 1, model: ../chair.glb}",
         "2:10: id: -1 is not within 0..1023"},
        {"an id beyond a long", "markers:\n  - {id: 99999999999999999999, side: 1, model: x}",
         "2:10: id: 99999999999999999999 is not within 0..1023"},
        {"side 0", "markers:\n  - {id: 1, side: 0, model: ../chair.glb}",
         "2:19: side: not above 0: 0"},
        {"a negative side", "markers:\n  - {id: 1, side: -0.05, model: ../chair.glb}",
         "2:19: side: -0.05 is not within 0..1e+06"},
        {"an infinite side", "markers:\n  - {id: 1, side: .inf, model: ../chair.glb}",
         "2:19: side: not finite: .inf"},
        {"a side beyond a double", "markers:\n  - {id: 1, side: 1e999, model: ../chair.glb}",
         "2:19: side: not finite: 1e999"},
        {"a side that is not a number", "markers:\n  - {id: 1, side: .nan, model: ../chair.glb}",
         "2:19: side: not finite: .nan"},
        {"text for a side", R"({"markers": [{"id": 7, "side": "0.05", "model": "../chair.glb"}]})",
         "1:32: side: not a number: 0.05"},
        {"a huge scale", marker + ", scale: 1e7}", "2:53: scale: 1e7 is not within 1e-06..1e+06"},
        {"a word for a scale", marker + ", scale: big}", "2:53: scale: not a number: big"},
        {"two numbers for an offset", marker + ", offset: [0, 0]}",
         "2:54: offset: not 3 numbers but 2"},
        {"more than a turn", marker + ", rotate: [0, 0, 400]}",
         "2:61: rotate: 400 is not within -360..360"},
        {"an id twice on a board",
         board + "[{id: 3, center: [0, 0], side: 1}, {id: 3, center: [2, 0], side: 1}]}",
         "2:85: id: 3 used twice (first at 2:51)"},
        {"an id of a marker on a board",
         marker + "}\n" + board + "[{id: 1, center: [0, 0], side: 1}]}",
         "4:51: id: 1 used twice (first at 2:10)"},
        {"a board without markers", board + "[]}", "2:45: markers: none on board b"},
        {"a board marker without a centre", board + "[{id: 3, side: 1}]}", "2:46: center: missing"},
        {"two boards of a name",
         board + "[{id: 3, center: [0, 0], side: 1}]}\n  - {name: b, model: ../chair.glb, "
                 "markers: [{id: 4, center: [0, 0], side: 1}]}",
         "3:12: name: b names two boards"},
        {"a board of markers and a layout",
         board + "[{id: 3, center: [0, 0], side: 1}], layout: ../models/lamp.obj}",
         "2:89: layout: given beside markers: one of them"},
        {"a layout not there", "boards:\n  - {model: ../chair.glb, layout: gone.yml}",
         "2:35: layout: gone.yml: no such file (" + dir.file("scenes/gone.yml") + ")"},
        {"a layout that is no board description",
         "boards:\n  - {model: ../chair.glb, layout: ../chair.glb}",
         "2:35: layout: ../chair.glb: empty"},
        {"a layout with an id of the scene's",
         marker + "}\nboards:\n  - {model: ../chair.glb, layout: ../layout.yml}",
         "4:35: layout: id 1 used twice (first at 2:10)"},
        {"a layout with a bad marker",
         "boards:\n  - {model: ../chair.glb, layout: ../bad-layout.yml}",
         "2:35: layout: ../bad-layout.yml: 2:19: board marker: unknown key size"},
        {"a YAML alias", "default: &d {model: ../chair.glb}\nmarkers:\n  - *d\n",
         "3:5: YAML aliases are not read"},
        {"two documents", "default: {model: ../chair.glb}\n---\ndefault: {model: ../chair.glb}\n",
         "3:1: more than one YAML document"},
        // Nesting that could exhaust a parser's stack, and a file that holds too much.
        {"nested 10000 deep", "markers: " + std::string(10000, '[') + std::string(10000, ']'),
         "1:17: too deep: more than 8 levels of lists and maps"},
        {"nested YAML blocks", repeated("- ", 30000),
         "1:17: too deep: more than 8 levels of lists and maps"},
        {"more values than the bound", "markers: [" + repeated("0,", 70000) + "]",
         "1:131077: too large: more than 65536 values, lists and maps"},
        {"more text than the bound",
         "#" + std::string(1 << 20, ' ') + "\ndefault: {model: ../chair.glb}\n",
         "too large: more than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        std::string problem;
        // Cases in JSON are also written to bad.yml, so they must be understood by their contents
        // whatever the extension. EXPECT lets the remaining cases run after one fails.
        EXPECT_FALSE(read("bad.yml", c.contents, scene, problem));
        // Compares the whole line, so any change to the reader's wording or positions has to be
        // made in the table too.
        EXPECT_EQ(problem, dir.file("scenes/bad.yml") + ": " + c.message);
    }
}

// Needs no files, so it is a plain TEST. It has a suite name of its own because gtest fails a
// suite that mixes TEST with the TEST_F of a fixture.
TEST(SceneFileMissing, SaysTheFileCannotBeRead) {
    Scene scene;
    std::string problem;
    EXPECT_FALSE(readSceneFile("/nonexistent/scene.yml", scene, problem));
    EXPECT_EQ(problem, "/nonexistent/scene.yml: cannot be read");
}

}  // namespace
