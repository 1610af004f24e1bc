// Faults of the file system under a safe save: a save that fails at a chosen
// stage, as a full disk or a denied rename would, to show that a failure
// anywhere leaves the target untouched; and saves that make named temporary
// files, as systems without unnamed ones do.
#pragma once

#include <optional>

#include "io/FileSystem.h"

namespace AnsiXmlTest {

// The stages of a safe save at which a fault can be put.
enum class SaveStage {
    CreateTemp,  // creating the temporary file fails as on a full disk
    NamesTaken,  // every temporary name is taken
    Write,       // the disk fills up: the first write stops halfway, later ones and the flush fail
    Flush,       // flushing the temporary file to the disk fails as on a full disk
    Replace,     // moving the temporary file over the target is denied
};

// While it lives, the saves of this thread go through it: each fails at the
// stage given, and with namedOnly makes a named temporary file. Every other
// call is the system's own.
class TFaultyFiles final : public AnsiXml::TFileSystem {
public:
    explicit TFaultyFiles(std::optional<SaveStage> fault, bool namedOnly = false)
        : Fault_(fault), NamedOnly_(namedOnly), Previous_(AnsiXml::SetThreadFileSystem(this)) {}
    ~TFaultyFiles() override { AnsiXml::SetThreadFileSystem(Previous_); }
    TFaultyFiles(const TFaultyFiles&) = delete;
    TFaultyFiles& operator=(const TFaultyFiles&) = delete;

    AnsiXml::TNativeFile CreateTemp(const AnsiXml::TNativePath& path, bool unnamed,
                                    AnsiXml::TErrorCode& error) override {
        if (Fault_ == SaveStage::CreateTemp || (unnamed && NamedOnly_)) {
            error = AnsiXml::kDiskFull;
            return AnsiXml::NoFile;
        }
        if (Fault_ == SaveStage::NamesTaken) {
            error = AnsiXml::kFileExists;
            return AnsiXml::NoFile;
        }
        return TFileSystem::CreateTemp(path, unnamed, error);
    }

    size_t Write(AnsiXml::TNativeFile file, const void* buffer, size_t count, AnsiXml::TErrorCode& error) override {
        if (Fault_ != SaveStage::Write) return TFileSystem::Write(file, buffer, count, error);
        if (Full_) {
            error = AnsiXml::kDiskFull;
            return 0;
        }
        Full_ = true;
        const size_t put = TFileSystem::Write(file, buffer, count / 2, error);
        error = AnsiXml::kDiskFull;
        return put;
    }

    bool Flush(AnsiXml::TNativeFile file, AnsiXml::TErrorCode& error) override {
        if (Fault_ == SaveStage::Write || Fault_ == SaveStage::Flush) {
            error = AnsiXml::kDiskFull;
            return false;
        }
        return TFileSystem::Flush(file, error);
    }

    bool Replace(const AnsiXml::TNativePath& from, const AnsiXml::TNativePath& to, bool exists,
                 AnsiXml::TErrorCode& error) override {
        if (Fault_ == SaveStage::Replace) {
            error = AnsiXml::kAccessDenied;
            return false;
        }
        return TFileSystem::Replace(from, to, exists, error);
    }

private:
    std::optional<SaveStage> Fault_;
    bool NamedOnly_;
    bool Full_ = false;  // the disk has filled up (the Write fault)
    AnsiXml::TFileSystem* Previous_;
};

}  // namespace AnsiXmlTest
