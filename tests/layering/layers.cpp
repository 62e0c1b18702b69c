#include "layers.h"

namespace layering
{
namespace
{
bool StartsWith(const std::string &text, const char *prefix)
{
	return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string &text, const char *suffix)
{
	const std::string tail(suffix);
	return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr unsigned Bit(Layer layer)
{
	return 1u << static_cast<unsigned>(layer);
}

constexpr unsigned kBase = Bit(Layer::PlatformHeaders) | Bit(Layer::Tier1) | Bit(Layer::Public);
constexpr unsigned kShared = kBase | Bit(Layer::GameShared);

// What a file of a layer may include, and the rule a forbidden edge breaks.
struct Wall
{
	unsigned headers;     // what a header may include
	unsigned sources;     // what a source may include
	const char *rule;
};

Wall WallOf(Layer layer)
{
	switch (layer)
	{
	case Layer::PlatformHeaders:
		return {Bit(Layer::PlatformHeaders), Bit(Layer::PlatformHeaders),
			"the platform headers (public/tier0, public/vstdlib) include only each other"};
	case Layer::Platform:
		return {kBase | Bit(Layer::Platform), kBase | Bit(Layer::Platform),
			"platform/ includes only the platform headers, tier1/ and public/"};
	case Layer::Tier1:
		return {Bit(Layer::PlatformHeaders) | Bit(Layer::Tier1), kBase,
			"tier1 includes only tier1/ and the platform headers (its sources also public/)"};
	case Layer::Public:
		return {kBase, kBase, "public/ includes only public/, tier1/ and the platform headers"};
	case Layer::GameShared:
		return {kShared, kShared,
			"game_shared/ is compiled into both game libraries: it includes only game_shared/, public/, tier1/, "
			"the platform headers and, named without a folder, the libraries' own headers for shared sources "
			"(server/shared_include/, client/shared_include/)"};
	case Layer::ServerCore:
		return {kShared | Bit(Layer::ServerCore), kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			"a header under server/core includes no other server folder (the core sits below the subsystems), and "
			"the server library never includes the client library or the host"};
	case Layer::Server:
		return {kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			"the server library never includes the client library or the host"};
	case Layer::ClientCore:
		return {kShared | Bit(Layer::ClientCore), kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			"a header under client/core includes no other client folder (the core sits below the subsystems), and "
			"the client library never includes the server library or the host"};
	case Layer::Client:
		return {kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			"the client library never includes the server library or the host"};
	case Layer::Host:
		return {kShared | Bit(Layer::Host), kShared | Bit(Layer::Host),
			"the host includes only public/, game_shared/, tier1/ and the platform headers"};
	case Layer::Shaders:
		return {kBase | Bit(Layer::Shaders), kBase | Bit(Layer::Shaders),
			"the shader library includes only public/, tier1/, the platform headers and shaders/"};
	case Layer::FakeServer:
		return {kShared | Bit(Layer::FakeServer), kShared | Bit(Layer::FakeServer),
			"the host's fake server library includes only what the host may: public/, game_shared/, tier1/ and the "
			"platform headers"};
	case Layer::Free:
		return {~0u, ~0u, ""};
	case Layer::None:
		break;
	}
	return {0u, 0u, "the file lies outside every layer: give its folder a place in tests/layering/layers.cpp"};
}
} // namespace

Layer LayerOf(const std::string &path)
{
	// Most specific prefixes first.
	struct Prefix
	{
		const char *prefix;
		Layer layer;
	};
	static const Prefix kPrefixes[] = {
		{"public/tier0/", Layer::PlatformHeaders},
		{"public/vstdlib/", Layer::PlatformHeaders},
		{"public/", Layer::Public},
		{"platform/", Layer::Platform},
		{"tier1/", Layer::Tier1},
		{"game_shared/", Layer::GameShared},
		{"server/core/", Layer::ServerCore},
		{"server/", Layer::Server},
		{"client/core/", Layer::ClientCore},
		{"client/", Layer::Client},
		// The controls library's service binding is linked into both game
		// libraries (each binds the panel services under its own module
		// name); it uses only public/ and tier1/.
		{"panels/controls.", Layer::GameShared},
		{"panels/", Layer::Client},
		{"host/", Layer::Host},
		{"shaders/", Layer::Shaders},
		{"tests/host/fakeserver/", Layer::FakeServer},
		{"tests/", Layer::Free},
		{"bench/", Layer::Free},
		{"fuzz/", Layer::Free},
	};
	for (const Prefix &entry : kPrefixes)
	{
		if (StartsWith(path, entry.prefix))
		{
			// host/ holds folders (and its documents): a file of its own
			// belongs to no layer.
			if (entry.layer == Layer::Host && path.find('/', 5) == std::string::npos)
				return Layer::None;
			return entry.layer;
		}
	}
	return Layer::None;
}

const char *LayerName(Layer layer)
{
	switch (layer)
	{
	case Layer::PlatformHeaders:
		return "platform headers";
	case Layer::Platform:
		return "platform";
	case Layer::Tier1:
		return "tier1";
	case Layer::Public:
		return "public";
	case Layer::GameShared:
		return "game_shared";
	case Layer::ServerCore:
		return "server/core";
	case Layer::Server:
		return "server";
	case Layer::ClientCore:
		return "client/core";
	case Layer::Client:
		return "client";
	case Layer::Host:
		return "host";
	case Layer::Shaders:
		return "shaders";
	case Layer::FakeServer:
		return "fake server";
	case Layer::Free:
		return "tests";
	case Layer::None:
		break;
	}
	return "no layer";
}

bool IsSource(const std::string &path)
{
	return EndsWith(path, ".cpp") || EndsWith(path, ".cc") || EndsWith(path, ".c");
}

bool IsCodeFile(const std::string &path)
{
	return IsSource(path) || EndsWith(path, ".h") || EndsWith(path, ".hpp") || EndsWith(path, ".inl");
}

// Each library's folder of headers for shared sources.
const char *const kServerLibraryHeaders = "server/shared_include/";
const char *const kClientLibraryHeaders = "client/shared_include/";

bool IsLibraryHeader(const std::string &path)
{
	return !IsSource(path) && (StartsWith(path, kServerLibraryHeaders) || StartsWith(path, kClientLibraryHeaders));
}

std::vector<std::string> LibraryHeaderPaths(const std::string &from, const std::string &name)
{
	if (name.empty() || name.find('/') != std::string::npos)
		return {};
	switch (LayerOf(from))
	{
	case Layer::GameShared:
		return {kServerLibraryHeaders + name, kClientLibraryHeaders + name};
	case Layer::ServerCore:
	case Layer::Server:
		return {kServerLibraryHeaders + name};
	case Layer::ClientCore:
	case Layer::Client:
		return {kClientLibraryHeaders + name};
	default:
		return {};
	}
}

std::string HostFolderOf(const std::string &path)
{
	if (!StartsWith(path, "host/"))
		return "";
	const size_t slash = path.find('/', 5);
	return slash == std::string::npos ? "" : path.substr(5, slash - 5);
}

namespace
{
// The sideways includes between host folders that host/README.md names,
// each with its reason.
struct HostEdge
{
	const char *from;
	const char *to;
};
const HostEdge kHostSidewaysEdges[] = {
	// The fake clients' visibility and transmission read the world's cells.
	{"net", "world"},
	// Brush models' collision data is built from the world's brushes.
	{"physics", "world"},
	// The world's drawing reads the world's brushes, cells and light entities.
	{"render", "world"},
};

// Why a host folder may not include another: "" when it may (its own
// folder, the core, a folder below the core's reach from the core itself,
// or an edge host/README.md names).
std::string HostSidewaysReason(const std::string &from, const std::string &to)
{
	const std::string source = HostFolderOf(from);
	const std::string target = HostFolderOf(to);
	if (source.empty() || target.empty() || source == target || source == "core" || target == "core")
		return "";
	for (const HostEdge &edge : kHostSidewaysEdges)
	{
		if (source == edge.from && target == edge.to)
			return "";
	}
	return "host/" + source + " -> host/" + target +
		": a host folder includes its own folder and host/core only (host/core includes every folder); "
		"a sideways include needs its reason in host/README.md and tests/layering/layers.cpp";
}
} // namespace

std::string ForbiddenReason(const std::string &from, const std::string &to)
{
	const Layer source = LayerOf(from);
	if (source == Layer::GameShared && IsLibraryHeader(to))
		return "";
	const Wall wall = WallOf(source);
	const unsigned allowed = IsSource(from) ? wall.sources : wall.headers;
	const Layer target = LayerOf(to);
	if (source != Layer::None && (allowed & Bit(target)) != 0)
		return source == Layer::Host && target == Layer::Host ? HostSidewaysReason(from, to) : "";
	return std::string(LayerName(source)) + " -> " + LayerName(target) + ": " + wall.rule;
}
} // namespace layering

namespace layering
{
namespace
{
bool IsIdentifierChar(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// The text with comments and the contents of string and character literals
// replaced by blanks (line breaks kept, so lines still count; the quotes stay,
// so that `extern "C"` still reads as one). Continued lines (a backslash at
// the end) stay continued.
std::string BlankCommentsAndLiterals(const std::string &text)
{
	std::string out = text;
	const size_t size = text.size();
	size_t i = 0;
	auto blank = [&](size_t at) {
		if (out[at] != '\n')
			out[at] = ' ';
	};
	while (i < size)
	{
		const char c = text[i];
		if (c == '/' && i + 1 < size && text[i + 1] == '/')
		{
			// To the end of the line (a backslash continues it).
			while (i < size && text[i] != '\n')
			{
				if (text[i] == '\\' && i + 1 < size && text[i + 1] == '\n')
				{
					blank(i);
					i += 2;
					continue;
				}
				blank(i++);
			}
			continue;
		}
		if (c == '/' && i + 1 < size && text[i + 1] == '*')
		{
			blank(i++);
			blank(i++);
			while (i < size && !(text[i] == '*' && i + 1 < size && text[i + 1] == '/'))
				blank(i++);
			if (i < size)
			{
				blank(i++);
				blank(i++);
			}
			continue;
		}
		if (c == 'R' && i + 1 < size && text[i + 1] == '"' && (i == 0 || !IsIdentifierChar(text[i - 1]) ||
			text[i - 1] == 'u' || text[i - 1] == 'U' || text[i - 1] == 'L' || text[i - 1] == '8'))
		{
			// A raw string: R"delimiter( ... )delimiter".
			const size_t open = text.find('(', i + 2);
			if (open != std::string::npos)
			{
				const std::string close = ")" + text.substr(i + 2, open - (i + 2)) + "\"";
				const size_t end = text.find(close, open);
				const size_t last = end == std::string::npos ? size : end + close.size() - 1;
				for (size_t at = i + 2; at < last; ++at)
					blank(at);
				i = last + 1;
				continue;
			}
		}
		if (c == '"' || c == '\'')
		{
			// A quote after a digit of a number is a digit separator.
			if (c == '\'' && i > 0 && IsIdentifierChar(text[i - 1]))
			{
				size_t start = i;
				while (start > 0 && IsIdentifierChar(text[start - 1]))
					--start;
				if (IsDigit(text[start]))
				{
					++i;
					continue;
				}
			}
			++i;
			while (i < size && text[i] != c && text[i] != '\n')
			{
				if (text[i] == '\\' && i + 1 < size)
					blank(i++);
				blank(i++);
			}
			++i;
			continue;
		}
		++i;
	}
	return out;
}

// The text without the blanks around it, its inner line breaks and line
// continuations read as spaces.
std::string Trimmed(const std::string &text)
{
	std::string out;
	for (char c : text)
		out += (c == '\n' || c == '\r' || c == '\t' || c == '\\') ? ' ' : c;
	const size_t first = out.find_first_not_of(' ');
	if (first == std::string::npos)
		return "";
	return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool IsKeyword(const std::string &word)
{
	static const char *const kKeywords[] = {"const", "constexpr", "constinit", "static", "inline", "extern",
		"volatile", "unsigned", "signed", "int", "char", "short", "long", "float", "double", "bool", "auto",
		"struct", "class", "enum", "union", "typename", "template", "mutable", "thread_local", "void"};
	for (const char *keyword : kKeywords)
	{
		if (word == keyword)
			return true;
	}
	return false;
}

// The words of a statement (identifiers and numbers), each with its offset.
struct Word
{
	std::string text;
	size_t at;
};

std::vector<Word> WordsOf(const std::string &text, size_t end)
{
	std::vector<Word> words;
	for (size_t i = 0; i < end;)
	{
		if (!IsIdentifierChar(text[i]))
		{
			++i;
			continue;
		}
		const size_t start = i;
		while (i < end && IsIdentifierChar(text[i]))
			++i;
		words.push_back({text.substr(start, i - start), start});
	}
	return words;
}

// The name a namespace-scope statement defines as a constant, or "" when it
// is none (a function, a type, a declaration without a value, a using). The
// statement runs up to its ';', or up to the '{' of a braced value.
// `atOffset` receives the name's offset in the statement, `value` the text
// after the '=' (empty for a braced value).
std::string ConstantName(const std::string &statement, bool braced, size_t &atOffset, std::string &value)
{
	// The declaration's head: what lies before its value.
	size_t end = statement.size();
	bool valued = braced;
	int angle = 0;
	for (size_t i = 0; i < statement.size(); ++i)
	{
		const char c = statement[i];
		if (c == '<')
			++angle;
		else if (c == '>' && angle > 0)
			--angle;
		else if (c == '=' && angle == 0 && (i + 1 >= statement.size() || statement[i + 1] != '=') &&
			(i == 0 || (statement[i - 1] != '=' && statement[i - 1] != '!' && statement[i - 1] != '<' &&
				statement[i - 1] != '>')))
		{
			end = i;
			valued = true;
			break;
		}
	}
	if (!valued)
		return "";
	// A function (parameters or a call in the head), a type or an alias.
	for (size_t i = 0; i < end; ++i)
	{
		if (statement[i] == '(' || statement[i] == ')')
			return "";
	}
	const std::vector<Word> words = WordsOf(statement, end);
	if (words.empty())
		return "";
	static const char *const kNotConstants[] = {"using", "typedef", "friend", "return", "static_assert",
		"operator", "namespace", "struct", "class", "enum", "union", "concept", "requires", "template"};
	for (const Word &word : words)
	{
		for (const char *skip : kNotConstants)
		{
			if (word.text == skip)
				return "";
		}
	}
	// The name is the head's last word outside an array bound ([N]).
	size_t last = words.size();
	int bracket = 0;
	for (size_t i = end; i-- > 0;)
	{
		if (statement[i] == ']')
			++bracket;
		else if (statement[i] == '[')
			--bracket;
		else if (bracket == 0 && IsIdentifierChar(statement[i]))
		{
			for (size_t w = words.size(); w-- > 0;)
			{
				if (words[w].at <= i && i < words[w].at + words[w].text.size())
				{
					last = w;
					break;
				}
			}
			break;
		}
	}
	if (last == words.size() || IsKeyword(words[last].text) || IsDigit(words[last].text[0]))
		return "";
	// A class's static member defined outside it (const int CFoo::kBar = 1).
	if (words[last].at > 0 && statement[words[last].at - 1] == ':')
		return "";
	bool constant = false;
	for (size_t w = 0; w < last; ++w)
		constant = constant || words[w].text == "const" || words[w].text == "constexpr";
	if (!constant)
		return "";
	atOffset = words[last].at;
	value = end < statement.size() ? Trimmed(statement.substr(end + 1)) : std::string();
	return words[last].text;
}
} // namespace

std::vector<Definition> ReadDefinitions(const std::string &text)
{
	std::string code = BlankCommentsAndLiterals(text);
	std::vector<Definition> definitions;

	// Preprocessor lines: note each #define, then blank the directive (with
	// its continued lines) so that the declarations read without it.
	std::vector<int> lineOf(code.size() + 1, 1);
	{
		int line = 1;
		for (size_t i = 0; i < code.size(); ++i)
		{
			lineOf[i] = line;
			if (code[i] == '\n')
				++line;
		}
		lineOf[code.size()] = line;
	}
	size_t lineStart = 0;
	while (lineStart < code.size())
	{
		size_t i = lineStart;
		while (i < code.size() && (code[i] == ' ' || code[i] == '\t'))
			++i;
		// The logical line's end: past continued lines.
		size_t end = lineStart;
		while (end < code.size() && code[end] != '\n')
		{
			if (code[end] == '\\' && end + 1 < code.size() && code[end + 1] == '\n')
				++end;
			++end;
		}
		if (i < code.size() && code[i] == '#')
		{
			size_t at = i + 1;
			while (at < end && (code[at] == ' ' || code[at] == '\t'))
				++at;
			if (code.compare(at, 6, "define") == 0 && at + 6 < end && !IsIdentifierChar(code[at + 6]))
			{
				at += 6;
				while (at < end && (code[at] == ' ' || code[at] == '\t'))
					++at;
				const size_t nameStart = at;
				while (at < end && IsIdentifierChar(code[at]))
					++at;
				const std::string name = code.substr(nameStart, at - nameStart);
				// The client's compilation of shared code naming a class by
				// its client name (#define CBaseEntity C_BaseEntity) defines
				// no constant: each shared header that names the class says so.
				size_t value = at;
				while (value < end && (code[value] == ' ' || code[value] == '\t'))
					++value;
				size_t valueEnd = value;
				while (valueEnd < end && IsIdentifierChar(code[valueEnd]))
					++valueEnd;
				size_t rest = valueEnd;
				while (rest < end && (code[rest] == ' ' || code[rest] == '\t' || code[rest] == '\r'))
					++rest;
				const bool className = name.size() > 1 && name[0] == 'C' && rest == end &&
					code.compare(value, valueEnd - value, "C_" + name.substr(1)) == 0 &&
					valueEnd - value == name.size() + 1;
				const bool parameters = at < end && code[at] == '(';
				if (!name.empty() && !IsDigit(name[0]) && !className)
					definitions.push_back(
						{name, lineOf[nameStart], true, parameters ? "" : Trimmed(code.substr(at, end - at))});
			}
			for (size_t blank = i; blank < end; ++blank)
			{
				if (code[blank] != '\n')
					code[blank] = ' ';
			}
		}
		lineStart = end + 1;
	}

	// Declarations: a brace opens a namespace (named, anonymous, inline or
	// extern "C") or something else (a class, a function, an enumeration, a
	// braced value); statements directly inside namespaces are read.
	std::vector<bool> namespaces;   // per open brace: whether it opened a namespace
	bool atNamespaceScope = true;
	std::string statement;
	size_t statementStart = 0;
	auto refreshScope = [&]() {
		atNamespaceScope = true;
		for (bool isNamespace : namespaces)
			atNamespaceScope = atNamespaceScope && isNamespace;
	};
	auto note = [&](bool braced) {
		size_t offset = 0;
		std::string value;
		const std::string name = ConstantName(statement, braced, offset, value);
		if (!name.empty())
			definitions.push_back({name, lineOf[statementStart + offset], false, value});
	};
	for (size_t i = 0; i < code.size(); ++i)
	{
		const char c = code[i];
		if (c == '{')
		{
			bool isNamespace = false;
			if (atNamespaceScope)
			{
				const std::vector<Word> words = WordsOf(statement, statement.size());
				for (const Word &word : words)
					isNamespace = isNamespace || word.text == "namespace";
				if (!isNamespace && !words.empty() && words.front().text == "extern" &&
					statement.find('"') != std::string::npos && words.size() == 1)
					isNamespace = true;   // extern "C" {
				if (!isNamespace)
					note(true);
			}
			namespaces.push_back(isNamespace);
			refreshScope();
			statement.clear();
			statementStart = i + 1;
		}
		else if (c == '}')
		{
			if (!namespaces.empty())
				namespaces.pop_back();
			refreshScope();
			statement.clear();
			statementStart = i + 1;
		}
		else if (c == ';')
		{
			if (atNamespaceScope)
				note(false);
			statement.clear();
			statementStart = i + 1;
		}
		else if (atNamespaceScope)
		{
			if (statement.empty() && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
			{
				statementStart = i + 1;
				continue;
			}
			statement += c;
		}
	}
	return definitions;
}

std::vector<Definition> ReadEnumerators(const std::string &text)
{
	const std::string code = BlankCommentsAndLiterals(text);
	std::vector<Definition> enumerators;
	std::vector<int> lineOf(code.size() + 1, 1);
	for (size_t i = 0, line = 1; i <= code.size(); ++i)
	{
		lineOf[i] = static_cast<int>(line);
		if (i < code.size() && code[i] == '\n')
			++line;
	}
	for (size_t at = 0; (at = code.find("enum", at)) != std::string::npos; at += 4)
	{
		if ((at > 0 && IsIdentifierChar(code[at - 1])) || (at + 4 < code.size() && IsIdentifierChar(code[at + 4])))
			continue;
		// The head up to the body: a scoped enumeration, a declaration
		// (enum E : int;) or an elaborated type (enum E e;) has none here.
		const size_t open = code.find_first_of("{;()", at);
		if (open == std::string::npos || code[open] != '{')
			continue;
		const std::vector<Word> head = WordsOf(code.substr(at, open - at), open - at);
		if (head.size() > 1 && (head[1].text == "class" || head[1].text == "struct"))
			continue;
		const size_t close = code.find('}', open);
		if (close == std::string::npos)
			break;
		// The body's entries, split at the commas outside parentheses.
		std::string previous;
		size_t entryStart = open + 1;
		int depth = 0;
		for (size_t i = open + 1; i <= close; ++i)
		{
			if (code[i] == '(')
				++depth;
			else if (code[i] == ')')
				--depth;
			if (i < close && (code[i] != ',' || depth > 0))
				continue;
			const std::string entry = code.substr(entryStart, i - entryStart);
			size_t nameAt = entryStart + entry.find_first_not_of(" \t\r\n");
			entryStart = i + 1;
			if (Trimmed(entry).empty() || !IsIdentifierChar(code[nameAt]) || IsDigit(code[nameAt]))
				continue;
			size_t nameEnd = nameAt;
			while (nameEnd < i && IsIdentifierChar(code[nameEnd]))
				++nameEnd;
			const std::string name = code.substr(nameAt, nameEnd - nameAt);
			const size_t equals = code.find('=', nameEnd);
			std::string value;
			if (equals != std::string::npos && equals < i)
				value = Trimmed(code.substr(equals + 1, i - equals - 1));
			else
				value = previous.empty() ? "0" : previous + " + 1";
			enumerators.push_back({name, lineOf[nameAt], false, value});
			previous = name;
		}
		at = close;
	}
	return enumerators;
}

namespace
{
// A small recursive-descent reader of integer expressions.
class IntegerReader
{
public:
	IntegerReader(const std::string &text, const std::map<std::string, long long> &known) : m_text(text), m_known(known)
	{
	}

	std::optional<long long> Read()
	{
		std::optional<long long> value = Binary(0);
		Skip();
		if (!value || m_at != m_text.size())
			return std::nullopt;
		return value;
	}

private:
	void Skip()
	{
		while (m_at < m_text.size() && m_text[m_at] == ' ')
			++m_at;
	}

	// The binary operator at the reading point and its precedence (higher
	// binds tighter), or 0 for none.
	int Operator(std::string &op)
	{
		Skip();
		static const std::pair<const char *, int> kOperators[] = {
			{"<<", 5}, {">>", 5}, {"|", 1}, {"^", 2}, {"&", 3}, {"+", 6}, {"-", 6}, {"*", 7}};
		for (const auto &[text, precedence] : kOperators)
		{
			const size_t length = std::char_traits<char>::length(text);
			if (m_text.compare(m_at, length, text) != 0)
				continue;
			// Not the first half of ||, &&, <=, >=.
			if (length == 1 && m_at + 1 < m_text.size() && m_text[m_at + 1] == text[0] && text[0] != '-' &&
				text[0] != '+')
				return 0;
			op = text;
			return precedence;
		}
		return 0;
	}

	std::optional<long long> Binary(int least)
	{
		std::optional<long long> left = Unary();
		for (;;)
		{
			if (!left)
				return std::nullopt;
			std::string op;
			const int precedence = Operator(op);
			if (precedence == 0 || precedence <= least)
				return left;
			m_at += op.size();
			const std::optional<long long> right = Binary(precedence);
			if (!right)
				return std::nullopt;
			const unsigned long long a = static_cast<unsigned long long>(*left);
			const unsigned long long b = static_cast<unsigned long long>(*right);
			if ((op == "<<" || op == ">>") && b >= 63)
				return std::nullopt;
			if (op == "|") left = static_cast<long long>(a | b);
			else if (op == "&") left = static_cast<long long>(a & b);
			else if (op == "^") left = static_cast<long long>(a ^ b);
			else if (op == "+") left = static_cast<long long>(a + b);
			else if (op == "-") left = static_cast<long long>(a - b);
			else if (op == "*") left = static_cast<long long>(a * b);
			else if (op == "<<") left = static_cast<long long>(a << b);
			else left = static_cast<long long>(a >> b);
		}
	}

	std::optional<long long> Unary()
	{
		Skip();
		if (m_at >= m_text.size())
			return std::nullopt;
		const char c = m_text[m_at];
		if (c == '-' || c == '~' || c == '+')
		{
			++m_at;
			const std::optional<long long> operand = Unary();
			if (!operand)
				return std::nullopt;
			const unsigned long long bits = static_cast<unsigned long long>(*operand);
			return c == '-' ? static_cast<long long>(0ull - bits) : c == '~' ? static_cast<long long>(~bits) : *operand;
		}
		if (c == '(')
		{
			++m_at;
			const std::optional<long long> inner = Binary(0);
			Skip();
			if (!inner || m_at >= m_text.size() || m_text[m_at] != ')')
				return std::nullopt;
			++m_at;
			return inner;
		}
		if (IsDigit(c))
			return Literal();
		if (!IsIdentifierChar(c))
			return std::nullopt;
		const size_t start = m_at;
		while (m_at < m_text.size() && IsIdentifierChar(m_text[m_at]))
			++m_at;
		const auto known = m_known.find(m_text.substr(start, m_at - start));
		if (known == m_known.end())
			return std::nullopt;
		return known->second;
	}

	std::optional<long long> Literal()
	{
		int base = 10;
		if (m_text.compare(m_at, 2, "0x") == 0 || m_text.compare(m_at, 2, "0X") == 0)
		{
			base = 16;
			m_at += 2;
		}
		else if (m_text[m_at] == '0')
			base = 8;
		unsigned long long value = 0;
		size_t digits = 0;
		for (; m_at < m_text.size(); ++m_at)
		{
			const char c = m_text[m_at];
			if (c == '\'')
				continue;
			int digit = -1;
			if (IsDigit(c))
				digit = c - '0';
			else if (c >= 'a' && c <= 'f')
				digit = c - 'a' + 10;
			else if (c >= 'A' && c <= 'F')
				digit = c - 'A' + 10;
			if (digit < 0 || digit >= base)
				break;
			if (value > (~0ull >> 4))
				return std::nullopt;
			value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
			++digits;
		}
		if (digits == 0 && base == 16)
			return std::nullopt;
		while (m_at < m_text.size() && (m_text[m_at] == 'u' || m_text[m_at] == 'U' || m_text[m_at] == 'l' ||
										   m_text[m_at] == 'L'))
			++m_at;
		// A float (1.5, 1e3, 2.0f) or anything glued on is no integer.
		if (m_at < m_text.size() && (IsIdentifierChar(m_text[m_at]) || m_text[m_at] == '.'))
			return std::nullopt;
		return static_cast<long long>(value);
	}

	const std::string &m_text;
	const std::map<std::string, long long> &m_known;
	size_t m_at = 0;
};

// A name's words, lower-cased: split at '_' and where a lower-case letter or
// a digit meets an upper-case one.
std::vector<std::string> NameWords(const std::string &name)
{
	std::vector<std::string> words;
	std::string word;
	for (size_t i = 0; i < name.size(); ++i)
	{
		const char c = name[i];
		const bool upper = c >= 'A' && c <= 'Z';
		const bool afterLower = i > 0 && ((name[i - 1] >= 'a' && name[i - 1] <= 'z') || IsDigit(name[i - 1]));
		if (c == '_' || (upper && afterLower))
		{
			if (!word.empty())
				words.push_back(word);
			word.clear();
			if (c == '_')
				continue;
		}
		word += upper ? static_cast<char>(c - 'A' + 'a') : c;
	}
	if (!word.empty())
		words.push_back(word);
	return words;
}
} // namespace

std::optional<long long> IntegerValue(const std::string &value, const std::map<std::string, long long> &known)
{
	return IntegerReader(value, known).Read();
}

bool SaysTheSame(const std::string &privateName, const std::string &sharedName)
{
	// Words that say how much or what kind rather than of what.
	static const char *const kGeneric[] = {"max", "min", "num", "count", "size", "type", "flag", "flags", "bit",
		"bits", "index", "default", "limit", "first", "last", "total", "value", "mask"};
	auto generic = [](const std::string &word) {
		for (const char *skip : kGeneric)
		{
			if (word == skip)
				return true;
		}
		return false;
	};
	const std::vector<std::string> shared = NameWords(sharedName);
	std::vector<std::string> own = NameWords(privateName);
	if (!own.empty() && (own.front() == "k" || own.front() == "s" || own.front() == "g"))
		own.erase(own.begin());
	size_t matched = 0;
	size_t missing = 0;
	for (const std::string &word : shared)
	{
		bool found = false;
		for (const std::string &candidate : own)
			found = found || (word.size() >= 3 && !generic(word) && candidate.rfind(word, 0) == 0);
		(found ? matched : missing) += 1;
	}
	return matched >= 2 && missing <= 1;
}

bool HoldsSharedDefinitions(const std::string &path)
{
	if (IsSource(path))
		return false;
	static const char *const kRoots[] = {"client/", "server/", "game_shared/", "public/", "panels/", "tier1/"};
	for (const char *root : kRoots)
	{
		if (StartsWith(path, root))
			return true;
	}
	return false;
}
} // namespace layering
