// docs/api.md's examples, run: every `$ curl` line of its console blocks,
// in order, against a served bench, each answer checked against the one
// the document shows below it. The document cannot drift from the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panel_fixture.h"
#include "served_panel.h"

namespace servetest {
namespace {

using Json = nlohmann::json;

constexpr const char* DOCUMENT_BASE = "http://127.0.0.1:8018";
constexpr const char* ANY = "...";

struct Example {
    size_t line = 0;   // of the command, in the document
    std::string command;
    std::string answer;
};

std::vector<Example> console_examples(const std::string& markdown) {
    std::vector<Example> examples;
    std::istringstream in(markdown);
    bool in_console = false;
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.starts_with("```")) {
            in_console = line == "```console";
            continue;
        }
        if (!in_console) continue;
        if (line.starts_with("$ "))
            examples.push_back(Example{number, line.substr(2), {}});
        else if (!examples.empty())
            examples.back().answer += line + "\n";
    }
    return examples;
}

// A command line cut into words as a shell would, for the plain quoting the
// document uses: '...' quotes anything, and no variable or escape is read.
std::vector<std::string> words_of(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char c : command) {
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    EXPECT_FALSE(quoted) << "a quote left open in: " << command;
    if (in_word) words.push_back(word);
    return words;
}

// `expected` as the document shows it: "..." matches any value, and as an
// array's last item any further items; an object's members not shown are
// not checked.
bool json_matches(const Json& expected, const Json& actual) {
    if (expected == ANY) return true;
    if (expected.is_object()) {
        if (!actual.is_object()) return false;
        return std::all_of(expected.items().begin(), expected.items().end(), [&](const auto& member) {
            return actual.contains(member.key()) && json_matches(member.value(), actual[member.key()]);
        });
    }
    if (expected.is_array()) {
        if (!actual.is_array()) return false;
        const bool open = !expected.empty() && expected.back() == ANY;
        const size_t shown = expected.size() - (open ? 1 : 0);
        if (open ? actual.size() < shown : actual.size() != shown) return false;
        for (size_t i = 0; i < shown; ++i)
            if (!json_matches(expected[i], actual[i])) return false;
        return true;
    }
    if (expected.is_number() && actual.is_number()) return expected.get<double>() == actual.get<double>();
    return expected == actual;
}

std::string without_final_newlines(std::string text) {
    while (text.ends_with('\n')) text.pop_back();
    return text;
}

// A body not JSON: the whole text, or what comes before a line "..." as
// the start of it.
void expect_body(const std::string& expected, const std::string& actual) {
    const Json shown = Json::parse(expected, nullptr, false);
    if (!shown.is_discarded()) {
        const Json got = Json::parse(actual, nullptr, false);
        EXPECT_TRUE(json_matches(shown, got)) << "expected " << shown.dump() << "\n     got " << actual;
        return;
    }
    const size_t cut = expected.find("\n...\n");
    if (cut == std::string::npos) {
        EXPECT_EQ(without_final_newlines(actual), without_final_newlines(expected));
        return;
    }
    EXPECT_EQ(actual.substr(0, cut), expected.substr(0, cut));
}

// "Name: value" lines, and a blank line, then the body.
void split_head(const std::string& text, std::vector<std::string>& head, std::string& body) {
    const size_t blank = text.find("\n\n");
    std::istringstream lines(text.substr(0, blank));
    for (std::string line; std::getline(lines, line);) head.push_back(line);
    body = blank == std::string::npos ? std::string() : text.substr(blank + 2);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A header shown is one the answer has, with the value shown (or starting
// with what comes before "...").
bool has_header(const std::vector<std::string>& head, const std::string& shown) {
    const std::string name = lower(shown.substr(0, shown.find(':') + 1));
    std::string value = shown.substr(shown.find(':') + 1);
    const bool open = value.ends_with(ANY);
    if (open) value.resize(value.size() - 3);
    return std::any_of(head.begin() + 1, head.end(), [&](const std::string& line) {
        if (lower(line.substr(0, name.size())) != name) return false;
        const std::string got = line.substr(name.size());
        return open ? got.starts_with(value) : got == value;
    });
}

void expect_answer(const std::string& expected, std::string actual) {
    actual.erase(std::remove(actual.begin(), actual.end(), '\r'), actual.end());
    if (!expected.starts_with("HTTP/")) return expect_body(expected, actual);
    std::vector<std::string> shown_head, head;
    std::string shown_body, body;
    split_head(expected, shown_head, shown_body);
    split_head(actual, head, body);
    ASSERT_FALSE(head.empty()) << actual;
    EXPECT_EQ(head.front(), shown_head.front());
    for (size_t i = 1; i < shown_head.size(); ++i) EXPECT_TRUE(has_header(head, shown_head[i])) << shown_head[i] << "\nin\n" << actual;
    if (!shown_body.empty()) expect_body(shown_body, body);
}

TEST(ServeApiDocument, EveryExampleAnswersAsTheDocumentShows) {
    const std::string document = paneltest::read_file(paneltest::source_dir() / "docs" / "api.md");
    const std::vector<Example> examples = console_examples(document);
    ASSERT_FALSE(examples.empty()) << "docs/api.md has console examples";
    ServedPanel bench({"--feed", "udp:127.0.0.1:0"});
    ASSERT_TRUE(bench.started());
    const std::string base = "http://127.0.0.1:" + std::to_string(bench.port());
    // The examples' files (a picture, a sound) go to a folder of the test's own.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(paneltest::scratch_dir());
    for (const Example& example : examples) {
        SCOPED_TRACE("docs/api.md:" + std::to_string(example.line) + ": " + example.command);
        std::vector<std::string> words = words_of(example.command);
        ASSERT_FALSE(words.empty());
        ASSERT_EQ(words.front(), "curl") << "the examples are curl commands";
        for (std::string& word : words)
            if (const size_t at = word.find(DOCUMENT_BASE); at != std::string::npos) word.replace(at, std::strlen(DOCUMENT_BASE), base);
        const paneltest::CommandResult run = paneltest::run_program(words);
        EXPECT_EQ(run.status, 0) << run.err;
        expect_answer(example.answer, run.out);
    }
    std::filesystem::current_path(here);
}

}  // namespace
}  // namespace servetest
