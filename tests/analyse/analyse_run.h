// What the tests of sonivex-analyse as a user runs it start from: a
// scratch folder of their own for the files they write, and the binary run
// on arguments.
#pragma once

#include "tool_run.h"
#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef SONIVEX_ANALYSE
#error "SONIVEX_ANALYSE must give the path of the sonivex-analyse binary"
#endif

namespace sonivex::analyse::test {

class AnalyseRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonivex-analyse-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (dir_ / name).string();
        writeFile(path, bytes);
        return path;
    }

    sonivex::testing::Outcome analyse(const std::vector<std::string>& args)
    {
        return sonivex::testing::runTool(SONIVEX_ANALYSE, args);
    }

    std::filesystem::path dir_;
};

} // namespace sonivex::analyse::test
