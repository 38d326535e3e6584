// A private temporary folder per test, removed afterwards, for real SQLite and secret files,
// and a way to start several loaders at the same moment, as instances starting together do.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace obrix::testing {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "obrix-test-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs `load` on `count` threads released at the same moment; returns what each returned and
// rethrows the first failure.
template <typename Load>
auto run_together(int count, Load load) {
    std::vector<decltype(load())> results(count);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            try {
                results[i] = load();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return results;
}

// Loads one missing file from 8 threads at once, 20 times over in fresh folders: exactly one
// loader makes it, every loader gets the same `content`, and no temporary file is left.
template <typename Load, typename Content>
void expect_made_once_and_shared(const std::string& name, Load load, Content content) {
    for (int round = 0; round < 20; ++round) {
        TemporaryFolder folder;
        const std::filesystem::path file = folder.path() / "state" / name;
        const auto loaded = run_together(8, [&] { return load(file); });
        int made = 0;
        for (const auto& one : loaded) {
            made += one.created ? 1 : 0;
            EXPECT_EQ(content(one), content(loaded.front()));
        }
        EXPECT_EQ(made, 1);
        const auto files = std::distance(std::filesystem::directory_iterator(file.parent_path()),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(files, 1) << "a temporary file was left behind";
    }
}

}  // namespace obrix::testing
