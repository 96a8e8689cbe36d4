#include "camera_file_fields.h"

#include <tinyxml2.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "camera_file_collector.h"
#include "gzip_text.h"

namespace arv::detail {

namespace {

[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

const char kSpaces[] = " \t\r\n";

std::string tooLarge() {
    return "too large: more than " + std::to_string(kMaxCameraFileBytes >> 20) + " MiB of text";
}

// yaml-cpp's events, as the collector takes them: in a map, a scalar where a key stands is the
// name of the entry that follows.
class YamlEvents : public YAML::EventHandler {
  public:
    explicit YamlEvents(CameraFieldsCollector& out) : out_(out) {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override { onScalar({}); }
    // OpenCV writes none; followed, they could make a small file read as a huge one.
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {
        refuse("YAML aliases are not read");
    }
    void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t,
                  const std::string& value) override {
        // yaml-cpp tags a plain scalar "?"; a quoted one, a block or one tagged binary otherwise.
        onScalar({value, tag != "?"});
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        open(Level::List);
        out_.startList();
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        open(Level::Key);
        out_.startMap();
    }
    void OnMapEnd() override { close(); }

  private:
    enum class Level { List, Key, Value };

    void onScalar(const FieldScalar& scalar) {
        if (!levels_.empty() && levels_.back() == Level::Key) {
            out_.key(scalar.value);
            levels_.back() = Level::Value;
            return;
        }
        out_.scalar(scalar);
        valueRead();
    }
    void open(Level level) {
        if (!levels_.empty() && levels_.back() == Level::Key) refuse("a YAML key that is no name");
        levels_.push_back(level);
    }
    void close() {
        levels_.pop_back();
        out_.end();
        valueRead();
    }
    void valueRead() {
        if (!levels_.empty() && levels_.back() == Level::Value) levels_.back() = Level::Key;
    }

    CameraFieldsCollector& out_;
    std::vector<Level> levels_;
};

CameraFileFields fromYaml(std::string text) {
    // OpenCV writes its own "%YAML:1.0", which no YAML parser reads as a directive.
    if (text.rfind("%YAML:", 0) == 0) text.erase(0, text.find('\n'));
    std::istringstream stream(text);
    CameraFieldsCollector fields;
    YamlEvents events(fields);
    try {
        YAML::Parser(stream).HandleNextDocument(events);
    } catch (const YAML::Exception& error) {
        refuse("not YAML: line " + std::to_string(error.mark.line + 1) + ": " + error.msg);
    }
    return fields.fields();
}

// nlohmann-json's events, as the collector takes them; numbers are bare, strings text.
class JsonEvents : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit JsonEvents(CameraFieldsCollector& out) : out_(out) {}

    bool null() override { return bare("null"); }
    bool boolean(bool value) override { return bare(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return bare(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return bare(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& text) override { return bare(text); }
    bool string(string_t& value) override {
        out_.scalar({value, true});
        return true;
    }
    bool binary(binary_t&) override { refuse("binary values in JSON"); }
    bool start_object(std::size_t) override {
        out_.startMap();
        return true;
    }
    bool key(string_t& name) override {
        out_.key(name);
        return true;
    }
    bool end_object() override {
        out_.end();
        return true;
    }
    bool start_array(std::size_t) override {
        out_.startList();
        return true;
    }
    bool end_array() override {
        out_.end();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // Its message, without the library's "[json.exception.parse_error.101] ".
        const std::string message = error.what();
        refuse("not JSON: " + message.substr(message.find("] ") + 2));
    }

  private:
    bool bare(const std::string& text) {
        out_.scalar({text, false});
        return true;
    }

    CameraFieldsCollector& out_;
};

CameraFileFields fromJson(const std::string& text) {
    CameraFieldsCollector fields;
    JsonEvents events(fields);
    // cv::FileStorage writes its comments in JSON as // lines.
    nlohmann::json::sax_parse(text, &events, nlohmann::json::input_format_t::json, true, true);
    return fields.fields();
}

void feedXmlElement(const tinyxml2::XMLElement& element, CameraFieldsCollector& out);

// An element's children as the entries of a map, named by their tags (OpenCV's list items are
// all named "_").
void feedXmlChildren(const tinyxml2::XMLElement& element, CameraFieldsCollector& out) {
    out.startMap();
    for (const auto* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        out.key(child->Name());
        feedXmlElement(*child, out);
    }
    out.end();
}

// An element without children is a scalar, its whole text without the whitespace around it: a
// number, a list of them, or base64 when marked binary.
void feedXmlElement(const tinyxml2::XMLElement& element, CameraFieldsCollector& out) {
    if (element.FirstChildElement()) return feedXmlChildren(element, out);
    const std::string text = element.GetText() ? element.GetText() : "";
    const size_t first = text.find_first_not_of(kSpaces);
    const size_t last = text.find_last_not_of(kSpaces);
    const char* type = element.Attribute("type_id");
    out.scalar({first == std::string::npos ? "" : text.substr(first, last + 1 - first),
                type && std::strcmp(type, "binary") == 0});
}

CameraFileFields fromXml(const std::string& text) {
    // Every element opens with a '<': counted before tinyxml2 builds them.
    if (std::count(text.begin(), text.end(), '<') > kMaxCameraFileElements)
        refuse("too large: more than " + std::to_string(kMaxCameraFileElements) + " XML elements");
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        refuse(std::string("not XML: ") + document.ErrorStr());
    const tinyxml2::XMLElement* root = document.FirstChildElement("opencv_storage");
    if (!root) refuse("XML without an opencv_storage element");
    CameraFieldsCollector fields;
    feedXmlChildren(*root, fields);
    return fields.fields();
}

}  // namespace

std::string cameraFileText(std::string bytes) {
    if (bytes.size() > kMaxCameraFileBytes) refuse(tooLarge());
    return isGzip(bytes) ? gunzip(bytes, kMaxCameraFileBytes) : bytes;
}

CameraFileFields parseCameraFile(const std::string& text) {
    if (text.size() > kMaxCameraFileBytes) refuse(tooLarge());
    const size_t start = text.find_first_not_of(kSpaces);
    if (start != std::string::npos && text[start] == '<') return fromXml(text);
    if (start != std::string::npos && text[start] == '{') return fromJson(text);
    return fromYaml(text);
}

}  // namespace arv::detail
