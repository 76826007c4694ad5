// A scratch directory for the record-layer tests, removed afterwards, and
// the record layer set up afresh for each test.
#pragma once

#include "records/connection.h"
#include "records/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// Gives each test an empty current directory of its own, so that the bare file names a test opens
// land there and vanish with it.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/stadiff-unit-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern must be a writable array.
        dir_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        records::set_up_record_layer();
    }
    void TearDown() override {
        records::close_all_units();
        // Step out before the removal: the next SetUp asks for the current directory, which fails
        // once that is deleted.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // Replaces any earlier content; the temporary stream closes within the statement, so the bytes
    // can be read on return.
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, just like an empty one.
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
    std::filesystem::path old_;
};

}  // namespace testing_support
