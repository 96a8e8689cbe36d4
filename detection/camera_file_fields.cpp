#include "camera_file_fields.h"

#include <tinyxml2.h>
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace {

const char* const kMatrixKeys[] = {"camera_matrix", "distortion_coefficients"};

CameraFileFields fromYaml(std::string text) {
    // OpenCV writes its own "%YAML:1.0", which no YAML parser reads as a directive.
    if (text.rfind("%YAML:", 0) == 0) text.erase(0, text.find('\n'));
    const YAML::Node root = YAML::Load(text);
    if (!root.IsMap()) throw std::runtime_error("not a map");
    CameraFileFields fields;
    if (root["image_width"]) fields.imageWidth = root["image_width"].as<long long>();
    if (root["image_height"]) fields.imageHeight = root["image_height"].as<long long>();
    for (const char* key : kMatrixKeys) {
        const YAML::Node node = root[key];
        if (!node) continue;
        StoredMatrix matrix{node["rows"].as<long long>(), node["cols"].as<long long>(), {}};
        const YAML::Node data = node["data"];
        if (!data.IsSequence()) throw std::runtime_error("matrix without data");
        for (const YAML::Node& value : data) matrix.data.push_back(value.as<double>());
        (key == kMatrixKeys[0] ? fields.cameraMatrix : fields.distortion) = matrix;
    }
    return fields;
}

long long xmlInteger(const tinyxml2::XMLElement* element) {
    int64_t value = 0;
    if (!element || element->QueryInt64Text(&value) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error("not a whole number");
    return value;
}

CameraFileFields fromXml(const std::string& text) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error("not XML");
    const tinyxml2::XMLElement* root = document.FirstChildElement("opencv_storage");
    if (!root) throw std::runtime_error("not an OpenCV storage");
    CameraFileFields fields;
    if (const auto* width = root->FirstChildElement("image_width"))
        fields.imageWidth = xmlInteger(width);
    if (const auto* height = root->FirstChildElement("image_height"))
        fields.imageHeight = xmlInteger(height);
    for (const char* key : kMatrixKeys) {
        const tinyxml2::XMLElement* node = root->FirstChildElement(key);
        if (!node) continue;
        StoredMatrix matrix{xmlInteger(node->FirstChildElement("rows")),
                            xmlInteger(node->FirstChildElement("cols")),
                            {}};
        const tinyxml2::XMLElement* data = node->FirstChildElement("data");
        std::istringstream values(data && data->GetText() ? data->GetText() : "");
        for (double value; values >> value;) matrix.data.push_back(value);
        if (!values.eof()) throw std::runtime_error("matrix data that are not numbers");
        (key == kMatrixKeys[0] ? fields.cameraMatrix : fields.distortion) = matrix;
    }
    return fields;
}

CameraFileFields fromJson(const std::string& text) {
    const nlohmann::json root = nlohmann::json::parse(text);
    CameraFileFields fields;
    if (root.contains("image_width")) fields.imageWidth = root.at("image_width").get<long long>();
    if (root.contains("image_height"))
        fields.imageHeight = root.at("image_height").get<long long>();
    for (const char* key : kMatrixKeys) {
        if (!root.contains(key)) continue;
        const nlohmann::json& node = root.at(key);
        StoredMatrix matrix{node.at("rows").get<long long>(), node.at("cols").get<long long>(), {}};
        for (const nlohmann::json& value : node.at("data"))
            matrix.data.push_back(value.get<double>());
        (key == kMatrixKeys[0] ? fields.cameraMatrix : fields.distortion) = matrix;
    }
    return fields;
}

}  // namespace

CameraFileFields parseCameraFile(const std::string& text) {
    if (text.size() > kMaxCameraFileBytes) throw std::runtime_error("too long");
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && text[start] == '<') return fromXml(text);
    if (start != std::string::npos && text[start] == '{') return fromJson(text);
    return fromYaml(text);
}
