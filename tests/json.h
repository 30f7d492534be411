// A small JSON reader for comparing state dumps field by field.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum Kind { Null, Number, String, Array, Object } Type = Null;
    double Num = 0;
    std::string Str; // UTF-8 as written
    std::vector<JsonValue> Items;
    std::map<std::string, JsonValue> Fields;
};

// False with a message when text is not one JSON value.
bool ParseJson(const std::string& text, JsonValue& value, std::string& error);
// Every difference between two values as "path: expected X, got Y" lines.
void JsonDifferences(const JsonValue& expected, const JsonValue& actual, const std::string& path,
                     std::vector<std::string>& out);
std::string JsonToText(const JsonValue& v);
