// The keys the compositor tests press, by their X keysym names: the keysym
// (for senders that take keysyms) and the Linux input code of a US keyboard
// (for senders that take key codes).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

struct TestKey {
    unsigned keysym;
    unsigned code;
};

inline std::optional<TestKey> testKey(const char *name)
{
    static const struct {
        const char *name;
        TestKey key;
    } named[] = {
        {"Tab", {0xff09, 15}},     {"space", {0x20, 57}},     {"Return", {0xff0d, 28}},
        {"Escape", {0xff1b, 1}},   {"BackSpace", {0xff08, 14}}, {"Up", {0xff52, 103}},
        {"Down", {0xff54, 108}},   {"Left", {0xff51, 105}},   {"Right", {0xff53, 106}},
        {"Shift_L", {0xffe1, 42}}, {"Super_L", {0xffeb, 125}}, {"Alt_L", {0xffe9, 56}},
        {"F1", {0xffbe, 59}},      {"F2", {0xffbf, 60}},      {"F11", {0xffc8, 87}},
    };
    for (const auto &n : named)
        if (std::strcmp(n.name, name) == 0)
            return n.key;
    // Letters and digits: their keysym is their ASCII code.
    static const unsigned letterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    static const unsigned digitCodes[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    if (std::strlen(name) == 1 && name[0] >= 'a' && name[0] <= 'z')
        return TestKey{unsigned(name[0]), letterCodes[name[0] - 'a']};
    if (std::strlen(name) == 1 && name[0] >= '0' && name[0] <= '9')
        return TestKey{unsigned(name[0]), digitCodes[name[0] - '0']};
    return std::nullopt;
}

// One step of a key line: "Tab" taps a key, "+Shift_L" presses it, "-Shift_L"
// releases it.
struct KeyStep {
    TestKey key;
    bool press, release;
};

inline std::optional<KeyStep> keyStep(const char *word)
{
    const bool down = word[0] == '+', up = word[0] == '-';
    const auto key = testKey(down || up ? word + 1 : word);
    if (!key)
        return std::nullopt;
    return KeyStep{*key, !up, !down};
}

inline void pauseMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads lines of words from stdin and hands each word to `act`, which
// returns an error text or an empty one; each line is answered on stdout
// with "ok" once every word was done, or "error: ..." at the first failure.
template <typename Act>
void serveLines(Act &&act)
{
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        std::string failed;
        size_t at = 0;
        while (failed.empty() && at < line.size()) {
            const size_t end = std::min(line.find(' ', at), line.size());
            const std::string word = line.substr(at, end - at);
            at = end + 1;
            if (!word.empty()) {
                failed = act(word);
                pauseMs(40);
            }
        }
        std::printf("%s\n", failed.empty() ? "ok" : ("error: " + failed).c_str());
        std::fflush(stdout);
    }
}
