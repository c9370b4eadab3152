// Option parsing shared by the commands.
#include <cstring>

#include "cli.h"

namespace cli {

bool ParsedArgs::has(const char *name) const {
  for (const auto &o : options)
    if (o.first == name) return true;
  return false;
}

std::string ParsedArgs::value(const char *name, const std::string &def) const {
  // Later options overwrite earlier ones. One given without a value yields "", not def.
  std::string v = def;
  for (const auto &o : options)
    if (o.first == name) v = o.second;
  return v;
}

namespace {

const OptionSpec *findLong(const std::vector<OptionSpec> &specs, const std::string &name) {
  for (const OptionSpec &s : specs)
    if (name == s.longName) return &s;
  return nullptr;
}

const OptionSpec *findShort(const std::vector<OptionSpec> &specs, char c) {
  for (const OptionSpec &s : specs)
    if (s.shortName != 0 && s.shortName == c) return &s;
  return nullptr;
}

// A lone "-" is an operand.
bool isOption(const char *arg) { return arg[0] == '-' && arg[1] != 0; }

}  // namespace

bool parseArgs(const char *command, int argc, char **argv, int first,
               const std::vector<OptionSpec> &specs, ParsedArgs *out, bool anywhere) {
  int i = first;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (!isOption(argv[i])) {
      // Leaves i on this operand, so the last loop collects it and all that follows.
      if (!anywhere) break;
      out->operands.push_back(arg);
      continue;
    }
    const OptionSpec *spec = nullptr;
    std::string value;
    bool inlineValue = false;
    if (arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      // Splits at the first '=', so "--subst=a=b" has the value "a=b".
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        inlineValue = true;
      }
      spec = findLong(specs, name);
    } else if (arg.size() >= 2) {
      spec = findShort(specs, arg[1]);
      if (spec != nullptr && arg.size() > 2) {
        // The rest of a short option is its value: "-fUTF-8" gives "UTF-8". Short flags therefore
        // cannot be bundled.
        value = arg.substr(2);
        inlineValue = true;
      }
    }
    if (spec == nullptr) {
      usage(command, "unknown option '" + arg + "'");
      return false;
    }
    if (spec->takesValue && !inlineValue) {
      if (i + 1 >= argc) {
        usage(command, "option '" + arg + "' needs a value");
        return false;
      }
      // The next argument is taken whatever it looks like, even "--" or one starting with '-'.
      value = argv[++i];
    } else if (!spec->takesValue && inlineValue && !spec->valueOptional) {
      usage(command, "option '--" + std::string(spec->longName) + "' takes no value");
      return false;
    }
    // Stored under the long name however it was spelled, so has and value need only that one.
    out->options.emplace_back(spec->longName, value);
  }
  // The rest are operands, less the first "--", which ends the options
  // wherever it stands.
  bool ended = false;
  // Starts at the "--" or operand that ended the first loop. Only the first "--" is dropped: "a --
  // b -- c" leaves a, b, "--" and c.
  for (; i < argc; ++i) {
    if (!ended && strcmp(argv[i], "--") == 0) {
      ended = true;
      continue;
    }
    out->operands.emplace_back(argv[i]);
  }
  return true;
}

}  // namespace cli
