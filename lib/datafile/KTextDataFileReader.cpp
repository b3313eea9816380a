//===- KTextDataFileReader.cpp - Loads a data file into a table -----------===//
#include "datafile/KTextDataFileReader.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "datafile/KTextDataFileParser.h"

// Opens the file and hands the stream to a parser made for this call, which fills `info`.
// `wasRead` is only ever set to true, so the caller must initialise it.
bool KTextDataFileReader::Read(const std::string& fileName, KDataFileInfo& info,
                               bool& wasRead, std::string& errorText,
                               std::string* warningText) {
  // Declared before `in` so that it outlives the stream using it.
  std::vector<char> buffer(1 << 20);  // stream buffer, bytes
  std::ifstream in;
  // Must precede open(): libstdc++ ignores a buffer set afterwards.
  in.rdbuf()->pubsetbuf(buffer.data(),
                        static_cast<std::streamsize>(buffer.size()));
  struct stat st {};
  // Opening a directory for reading can succeed on POSIX, so is_open() alone would not reject one.
  bool folder = ::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!folder) in.open(fileName, std::ios::in | std::ios::binary);
  if (folder || !in.is_open()) {
    errorText = "Could not open " + fileName;
    return false;
  }
  KTextDataFileParser parser;
  bool ok = parser.Parse(fileName, in, info, errorText, warningText);
  if (ok) wasRead = true;
  return ok;
}
