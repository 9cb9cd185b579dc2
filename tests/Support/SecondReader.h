#pragma once
// A second reader for the file formats: Python's own readers (expat for XML, configparser for INI),
// run as a program on files a test wrote, so that expected values do not rest on our reader alone.
// scripts/setup-deps installs python3; where it cannot be started, the confirmation is skipped.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"

// The standard output of "python3 -c AScript AArguments...", or nullopt when python3 cannot be
// started. A script that fails is a test failure (its error output is shown), and nullopt.
inline std::optional<std::string> RunPython(std::string_view AScript, const std::vector<std::string>& AArguments) {
  std::vector<UnicodeString> arguments{u"python3", u"-c", UTF8ToString(AScript)};
  for (const std::string& argument : AArguments) arguments.push_back(UTF8ToString(argument));
  std::string output;
  std::string errors;
  TProcessOptions options;
  options.OnOutput = [&](const uint8_t* AData, size_t ACount) { output.append(reinterpret_cast<const char*>(AData), ACount); };
  options.OnError = [&](const uint8_t* AData, size_t ACount) { errors.append(reinterpret_cast<const char*>(AData), ACount); };
  options.TimeoutMilliseconds = 60'000;
  const TProcessResult result = ExecuteProcess(arguments, options);
  if (!result.Started) return std::nullopt;
  if (result.ExitCode != 0) {
    ADD_FAILURE() << "python3 ended with " << result.ExitCode << ":\n" << errors;
    return std::nullopt;
  }
  return output;
}

// The pieces of a program's output that ends each piece with a NUL byte.
inline std::vector<std::string> SplitAtNul(const std::string& AOutput) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = AOutput.find('\0', start)) != std::string::npos; start = end + 1)
    pieces.push_back(AOutput.substr(start, end - start));
  return pieces;
}

// Each file named on the command line as expat reads it (through ElementTree), in the picture the
// XML tests draw of a tree: name[attr=value ...]"value"(children), the value being the text before
// the first child, trimmed unless the element says xml:space="preserve"; "error" for a file expat
// refuses. One picture per file, each ended by a NUL byte.
inline constexpr std::string_view ExpatTreeScript = R"(
import sys, xml.etree.ElementTree as ET
SPACE = '{http://www.w3.org/XML/1998/namespace}space'
def picture(e):
    attrib = dict(e.attrib)
    preserve = attrib.pop(SPACE, None) == 'preserve'
    text = e.text or ''
    if not preserve:
        text = text.strip(' \t\r\n')
    result = e.tag
    if attrib:
        result += '[' + ' '.join(k + '=' + v for k, v in attrib.items()) + ']'
    if text:
        result += '"' + text + '"'
    if len(e):
        result += '(' + ' '.join(picture(c) for c in e) + ')'
    return result
for path in sys.argv[1:]:
    try:
        out = picture(ET.parse(path).getroot())
    except Exception:
        out = 'error'
    sys.stdout.buffer.write(out.encode('utf-8') + b'\0')
)";

// Each INI file named on the command line (UTF-8, a mark allowed) as configparser reads it: per
// section "name" and its "key=value" lines, each ended by a NUL byte; "error" for a file it refuses.
inline constexpr std::string_view ConfigParserScript = R"(
import sys, configparser
for path in sys.argv[1:]:
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    try:
        parser.read(path, encoding='utf-8-sig')
        for section in parser.sections():
            sys.stdout.buffer.write(section.encode('utf-8') + b'\0')
            for key, value in parser.items(section):
                sys.stdout.buffer.write((key + '=' + value).encode('utf-8') + b'\0')
    except Exception:
        sys.stdout.buffer.write(b'error\0')
)";
