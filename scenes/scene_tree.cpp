#include "scene_tree.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <set>
#include <sstream>

namespace arv::detail {

namespace {

TextPlace placeOf(const YAML::Mark& mark) {
    if (mark.is_null()) return {};
    return {mark.line + 1, mark.column + 1};
}

// Builds the tree from yaml-cpp's events, bounded as it goes: a node that would go beyond the
// bounds is refused before the parser reads further.
class TreeBuilder : public YAML::EventHandler {
  public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
        add(start(SceneNode::Kind::Null, mark));
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        throw SceneError(placeOf(mark), "YAML aliases are not read");
    }
    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                  const std::string& value) override {
        SceneNode node = start(SceneNode::Kind::Scalar, mark);
        node.text = value;
        // yaml-cpp tags a plain scalar "?"; a quoted one, a block or one tagged otherwise.
        node.quoted = tag != "?";
        add(std::move(node));
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        open(start(SceneNode::Kind::List, mark));
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        open(start(SceneNode::Kind::Map, mark));
    }
    void OnMapEnd() override { close(); }

    SceneNode root() {
        if (!done_) throw SceneError({}, "empty");
        return std::move(root_);
    }

  private:
    SceneNode start(SceneNode::Kind kind, const YAML::Mark& mark) {
        const TextPlace place = placeOf(mark);
        if (done_) throw SceneError(place, "more than one YAML document");
        if (++nodes_ > kMaxSceneNodes)
            throw SceneError(place, "too large: more than " + std::to_string(kMaxSceneNodes) +
                                        " values, lists and maps");
        if (open_.size() >= kMaxSceneDepth)
            throw SceneError(place, "too deep: more than " + std::to_string(kMaxSceneDepth) +
                                        " levels of lists and maps");
        SceneNode node;
        node.kind = kind;
        node.place = place;
        return node;
    }
    void open(SceneNode node) {
        open_.push_back(std::move(node));
        openKeys_.emplace_back();
    }
    void close() {
        SceneNode node = std::move(open_.back());
        open_.pop_back();
        openKeys_.pop_back();
        add(std::move(node));
    }
    // A finished node, into the list or map it stands in (in a map, as the next key or value).
    void add(SceneNode node) {
        if (open_.empty()) {
            root_ = std::move(node);
            done_ = true;
            return;
        }
        SceneNode& parent = open_.back();
        if (parent.kind != SceneNode::Kind::Map || parent.keys.size() > parent.items.size())
            return parent.items.push_back(std::move(node));
        if (node.kind != SceneNode::Kind::Scalar)
            throw SceneError(node.place, "a key that is not a name");
        if (!openKeys_.back().insert(node.text).second)
            throw SceneError(node.place, shownText(node.text) + ": given twice");
        parent.keys.push_back(std::move(node));
    }

    std::vector<SceneNode> open_;  // the lists and maps being read, outermost first
    // The keys of each, looked up there rather than in its keys: a map may have thousands.
    std::vector<std::set<std::string>> openKeys_;
    SceneNode root_;
    bool done_ = false;
    long long nodes_ = 0;
};

}  // namespace

std::string shownText(const std::string& text) {
    return text.size() <= kMaxShownText ? text : text.substr(0, kMaxShownText) + "...";
}

SceneNode parseSceneTree(const std::string& text) {
    if (text.size() > kMaxSceneFileBytes)
        throw SceneError(
            {}, "too large: more than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    TreeBuilder builder;
    try {
        while (parser.HandleNextDocument(builder)) {
        }
    } catch (const YAML::Exception& error) {
        throw SceneError(placeOf(error.mark), "not YAML: " + error.msg);
    }
    return builder.root();
}

}  // namespace arv::detail
