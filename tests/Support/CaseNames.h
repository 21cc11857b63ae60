#pragma once
// Test names made from the words that describe a case of a table, as gtest takes them: letters, digits and '_'.

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace test_support {

// `words` with every character that is not a letter or a digit made '_'.
inline std::string case_name(std::string_view words) {
    std::string name(words);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

// Names each case of a table by its `what`.
struct NameByWhat {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.what);
    }
};

} // namespace test_support
