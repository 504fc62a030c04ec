// The output file: written under a temporary name (unique, made
// exclusively in the output's directory) and renamed into place
// only when the image is complete, so a failed run leaves nothing behind.
// With noClobber the rename never replaces a file, also one made while the
// image was written. "-" is standard output; a device or a pipe is written
// directly.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace pict2png {

class OutputFile {
 public:
  explicit OutputFile(std::string path, bool noClobber = false) : path_(std::move(path)), noClobber_(noClobber) {}
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Null, with the reason in *why, when the file cannot be made.
  std::FILE* Create(std::string* why);
  // Closes the file and puts it in place; false, with the reason, when
  // either fails or (noClobber) a file is there by then.
  bool Commit(std::string* why);
  // Closes and removes what was written.
  void Discard();
  // The message for a failure to write or commit with reason `why`:
  // "PATH exists (--no-clobber)" when Commit found a file in the way.
  std::string FailureMessage(const std::string& why) const;

  // Tests only: called with the final name just before Commit moves the
  // file there, so that a test can make a file appear at that moment.
  static void (*beforeCommitForTesting)(const std::string& target);

 private:
  void Buffer();  // a larger buffer for file_ than stdio's own

  std::string path_, target_, temp_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // file_'s buffer, in use until file_ is closed
  bool direct_ = false;
  bool noClobber_ = false;
  bool refusedExisting_ = false;
};

}  // namespace pict2png
