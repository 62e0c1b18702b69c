/*
 * Reads animation scripts and plays their named events by changing the properties of panels over
 * time. Parsing turns the text into events, each a list of commands whose names are symbols from
 * one shared pool and whose positions are already worked out against the reference size. Playing
 * an event copies its Animate commands into the running list and the others into a pending list,
 * so both outlive a reread of the script. AdvanceTo drives everything: it sets the current time,
 * runs the commands that are due, then steps the animations, which read a start value from the
 * panel and write blended values back. Code can also animate a variable directly, without a
 * script.
 */
#include "panels/animationcontroller.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/clientutil.h"
#include "panels/controls.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace vgui
{
namespace
{
// The script's token buffer: 511 characters and the terminator.
constexpr int kTokenSize = 512;
// The second word of a "position" value: 31 characters and the terminator.
constexpr int kPositionWordSize = 32;
// An anchor term's text after "(": 255 characters and the terminator.
constexpr int kAnchorTextSize = 256;

struct NamedCode
{
	const char *name;
	int code;
};

// Every alignment has a long and a short spelling. AlignmentByName falls back to northwest for a
// word that is not here.
const NamedCode kAlignments[] = {
	{"northwest", AnimationController::ALIGN_NORTHWEST}, {"nw", AnimationController::ALIGN_NORTHWEST},
	{"north", AnimationController::ALIGN_NORTH}, {"n", AnimationController::ALIGN_NORTH},
	{"northeast", AnimationController::ALIGN_NORTHEAST}, {"ne", AnimationController::ALIGN_NORTHEAST},
	{"west", AnimationController::ALIGN_WEST}, {"w", AnimationController::ALIGN_WEST},
	{"center", AnimationController::ALIGN_CENTER}, {"c", AnimationController::ALIGN_CENTER},
	{"east", AnimationController::ALIGN_EAST}, {"e", AnimationController::ALIGN_EAST},
	{"southwest", AnimationController::ALIGN_SOUTHWEST}, {"sw", AnimationController::ALIGN_SOUTHWEST},
	{"south", AnimationController::ALIGN_SOUTH}, {"s", AnimationController::ALIGN_SOUTH},
	{"southeast", AnimationController::ALIGN_SOUTHEAST}, {"se", AnimationController::ALIGN_SOUTHEAST},
};

// The words that may begin a command inside an event's braces. Any other word there makes
// ParseScriptText give up on the rest of the script.
const NamedCode kCommands[] = {
	{"animate", AnimationController::CMD_ANIMATE},
	{"runevent", AnimationController::CMD_RUNEVENT},
	{"stopevent", AnimationController::CMD_STOPEVENT},
	{"stopanimation", AnimationController::CMD_STOPANIMATION},
	{"StopPanelAnimations", AnimationController::CMD_STOPPANELANIMATIONS},
	{"SetFont", AnimationController::CMD_SETFONT},
	{"SetTexture", AnimationController::CMD_SETTEXTURE},
	{"SetString", AnimationController::CMD_SETSTRING},
};

// Linear has no row: ParseCommand takes a word not found here as linear. Pulse and Flicker are
// followed by one extra number in the script.
const NamedCode kInterpolators[] = {
	{"Accel", AnimationController::INTERPOLATOR_ACCEL},
	{"Deaccel", AnimationController::INTERPOLATOR_DEACCEL},
	{"Pulse", AnimationController::INTERPOLATOR_PULSE},
	{"Flicker", AnimationController::INTERPOLATOR_FLICKER},
	{"Spline", AnimationController::INTERPOLATOR_SIMPLESPLINE},
};

// Returns the code of the first row whose name matches without regard to case, or the caller's
// missing value. The table's length is deduced from the array, so rows can be added freely.
template <size_t N>
int CodeByName(const NamedCode (&table)[N], const char *name, int missing)
{
	for (const NamedCode &entry : table)
	{
		if (V_CompareNoCase(entry.name, name) == 0)
			return entry.code;
	}
	return missing;
}

float ReadFloatText(const char *text)
{
	return static_cast<float>(atof(text));
}

// A decimal integer: leading blanks skipped, an optional sign, digits up to
// the first other character (none give 0); held to the int range.
int ReadDecimal(const char *text)
{
	while (*text && isspace(static_cast<unsigned char>(*text)))
		++text;
	bool negative = false;
	if (*text == '+' || *text == '-')
		negative = *text++ == '-';
	int64_t value = 0;
	while (*text >= '0' && *text <= '9')
	{
		// Digits stop being added once the value has passed the int range, so the 64-bit value
		// cannot overflow however long the text is. For "99999999999" it stops at 9999999999, and
		// the checks below give 2147483647.
		if (value <= INT32_MAX)
			value = value * 10 + (*text - '0');
		++text;
	}
	if (negative)
		value = -value;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int>(value);
}

// For sums of two ints made in 64 bits, where the plain int sum could overflow.
int ClampToIntRange(int64_t value)
{
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int>(value);
}

// Keeps the low eight bits, so a component outside 0 to 255 wraps instead of stopping at the
// limit: 300 becomes 44 and -1 becomes 255.
unsigned char LowByte(float value)
{
	return static_cast<unsigned char>(static_cast<unsigned int>(ClampToInt(value)) & 0xff);
}

// Compares b, c and d only; a is left out. WriteVariable uses it to tell a single number from a
// colour.
bool SameValue(const AnimationController::Value &value, float b, float c, float d)
{
	return value.b == b && value.c == c && value.d == d;
}
} // namespace

// One pool serves all controllers, so a name from a script and the same name given by code yield
// the same symbol and can be compared as numbers.
CUtlSymbolPool &AnimationController::Symbols()
{
	static CUtlSymbolPool s_Pool(0, 128, true);
	return s_Pool;
}

// Looks the name up before adding it, so only new names count towards the limit. Null text and new
// names beyond the limit give UTL_INVAL_SYMBOL, which callers must expect.
UtlSymId_t AnimationController::SymbolOf(const char *text)
{
	if (!text)
		return UTL_INVAL_SYMBOL;
	CUtlSymbolPool &pool = Symbols();
	UtlSymId_t symbol = pool.FindSymbol(text);
	if (symbol != UTL_INVAL_SYMBOL)
		return symbol;
	// The pool refuses (fatally) a symbol beyond its last: a script of that
	// many names gets no symbol for the rest instead.
	static int s_Added = 0;
	static bool s_Warned = false;
	if (s_Added >= CUtlSymbolPool::MAX_SYMBOLS - 1)
	{
		if (!s_Warned)
			Warning("Animation name pool is full: new names are ignored\n");
		s_Warned = true;
		return UTL_INVAL_SYMBOL;
	}
	++s_Added;
	return pool.AddString(text);
}

AnimationController::AnimationController(Panel *parent) : Panel(parent)
{
	// A static initializer, so the class is registered once, by the first controller made. The
	// animation class is declared only if the message map call succeeded.
	static bool s_Registered =
		ChainPanelMessageMap("AnimationController", "Panel", &AnimationController::StaticClassName) &&
		DeclarePanelAnimClass("AnimationController", "Panel", &AnimationController::StaticClassName);
	(void)s_Registered;
	m_bReloadOnPlay = false;
	m_flCurrentTime = 0.0f;
	m_ScriptFile = UTL_INVAL_SYMBOL;
	// Marks the reference size as not measured yet, so the first measured size counts as a change.
	m_RefX = m_RefY = m_RefWide = m_RefTall = -1;
	m_pWriteRecord = nullptr;
	m_bWriteRecordInUse = false;
	m_WriteRecordVariable = UTL_INVAL_SYMBOL;
	SetVisibleState(false);
	SetProportionalLayout(true);
	// The built-in variables are compared by symbol on every read and write, so their symbols are
	// looked up once here. Any other variable is passed to the panel by name.
	m_Position = SymbolOf("position");
	m_Size = SymbolOf("size");
	m_FgColor = SymbolOf("fgcolor");
	m_BgColor = SymbolOf("bgcolor");
	m_XPos = SymbolOf("xpos");
	m_YPos = SymbolOf("ypos");
	m_Wide = SymbolOf("wide");
	m_Tall = SymbolOf("tall");
}

// The write record is owned by the controller and has to be released with Destroy.
AnimationController::~AnimationController()
{
	if (m_pWriteRecord)
		m_pWriteRecord->Destroy();
	m_PendingCommands.Purge();
	m_RunningAnimations.Purge();
	m_Events.Purge();
}

PanelMessageMap *AnimationController::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("AnimationController");
	return s_pMap;
}

PanelAnimVarMap *AnimationController::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("AnimationController");
	return s_pMap;
}

KeyBindingClassMap *AnimationController::ClassKeyBindingMap()
{
	// The class is declared before its map is asked for. The lambda runs once, on the first call.
	static KeyBindingClassMap *s_pMap = [] {
		DeclareKeyBindingClass("AnimationController", "Panel", &AnimationController::StaticClassName);
		return FindOrAddPanelKeyBindingMap("AnimationController");
	}();
	return s_pMap;
}

// Loading.

bool AnimationController::UseScriptFile(EnginePanel referencePanel, const char *fileName, bool wipe)
{
	if (!fileName)
		fileName = "";
	// The order matters from here on: the panel must be set before RefreshReferenceSize measures
	// it, and the size must be known before ReadScriptFile, because terms such as "r10" are turned
	// into numbers while parsing.
	m_ReferencePanel.AssignEnginePanel(referencePanel);
	m_ScriptFile = SymbolOf(fileName);
	// The old events go even if the new file cannot be opened. Running animations and pending
	// commands hold copies, so without wipe they carry on.
	m_Events.Purge();
	if (wipe)
		DropAllAnimations();
	RefreshReferenceSize();
	return ReadScriptFile(fileName);
}

// Does nothing until a script with a non-empty name has been used. Passing false for wipe lets
// running animations continue across the reread.
void AnimationController::RereadScriptFile()
{
	const char *fileName = Symbols().GetString(m_ScriptFile);
	if (fileName && *fileName)
		UseScriptFile(m_ReferencePanel.EnginePanel(), fileName, false);
}

// Returns true only when the position or size differs from the last measurement. With neither a
// panel nor a surface to ask it returns false and leaves the old values alone.
bool AnimationController::RefreshReferenceSize()
{
	int x = 0, y = 0, wide = 0, tall = 0;
	// The reference panel is preferred; when it does not resolve, the whole screen is used with
	// its origin at 0, 0.
	EnginePanel reference = m_ReferencePanel.EnginePanel();
	if (reference && PanelService())
	{
		PanelService()->GetPos(reference, x, y);
		PanelService()->GetSize(reference, wide, tall);
	}
	else if (SurfaceService())
		SurfaceService()->GetScreenSize(wide, tall);
	else
		return false;
	const bool changed = x != m_RefX || y != m_RefY || wide != m_RefWide || tall != m_RefTall;
	m_RefX = x;
	m_RefY = y;
	m_RefWide = wide;
	m_RefTall = tall;
	return changed;
}

bool AnimationController::ReadScriptFile(const char *fileName)
{
	if (!fileName)
		fileName = "";
	IFileSystem *fileSystem = FileSystemService();
	FileHandle_t file = fileSystem ? fileSystem->Open(fileName, "rt", nullptr) : nullptr;
	if (!file)
	{
		Warning("Couldn't find script file %s\n", fileName);
		return false;
	}
	const size_t size = fileSystem->Size(file);
	char *text = new char[size + 1];
	int read = size > 0 ? fileSystem->Read(text, static_cast<int>(size > INT32_MAX ? INT32_MAX : size), file) : 0;
	if (read < 0)
		read = 0;
	// The read may deliver fewer bytes than the file's size, so the terminator goes after the
	// bytes that arrived, not at the end of the buffer.
	text[read] = '\0';
	fileSystem->Close(file);
	const bool parsed = ParseScriptText(text, read);
	delete[] text;
	return parsed;
}

int AnimationController::AlignmentByName(const char *name)
{
	return name ? CodeByName(kAlignments, name, ALIGN_NORTHWEST) : ALIGN_NORTHWEST;
}

// Gives the value back unchanged when the layout is not proportional or there is no scheme service
// to do the scaling.
int AnimationController::ScaleIfProportional(int value)
{
	if (!IsProportionalLayout() || !SchemeService())
		return value;
	return SchemeService()->GetProportionalScaledValue(SchemeHandle(), value);
}

// Turns one word into a coordinate. With a dimension of 640 and no scaling, "10" gives 10, "r10"
// gives 640 - 10 = 630 and "c-20" gives 320 - 20 = 300. "(ne:Foo)5" gives 5 and makes the command
// relative to the northeast corner of panel Foo.
void AnimationController::ParsePositionTerm(ScriptCommand &command, float &destination, const char *term, int dimension)
{
	if (!term)
		term = "";
	bool fromFarEdge = false;
	bool fromCentre = false;
	const char *number = term;
	if (term[0] == '(')
	{
		const char *close = strchr(term + 1, ')');
		if (close)
		{
			// The anchor is split up in a copy, since the term is const. Without a colon, or with
			// an empty panel name, no anchor is set, yet the number after the parenthesis is still
			// used.
			char copy[kAnchorTextSize];
			V_CopyString(copy, term + 1, static_cast<int>(sizeof(copy)));
			if (char *colon = strchr(copy, ':'))
			{
				*colon = '\0';
				const int alignment = AlignmentByName(copy);
				char *panelName = colon + 1;
				char *panelEnd = strchr(panelName, ')');
				if (panelEnd && panelEnd != panelName)
				{
					*panelEnd = '\0';
					// A command has room for one anchor. In a "position" value an anchor on the
					// second word replaces that of the first, and it then applies to both axes.
					command.m_Anchor.m_bRelative = 1;
					command.m_Anchor.m_AnchorPanel = SymbolOf(panelName);
					command.m_Anchor.m_Alignment = alignment;
				}
			}
			number = close + 1;
		}
		else
			number = term + 1;
	}
	else if (term[0] == 'r' || term[0] == 'R')
	{
		fromFarEdge = true;
		number = term + 1;
	}
	else if (term[0] == 'c' || term[0] == 'C')
	{
		fromCentre = true;
		number = term + 1;
	}

	// Only the number is scaled; the dimension is used as measured. The arithmetic is in 64 bits
	// because subtracting a large negative value from the dimension could overflow an int.
	const int64_t value = ScaleIfProportional(ReadDecimal(number));
	int64_t result = value;
	if (fromFarEdge)
		result = static_cast<int64_t>(dimension) - value;
	else if (fromCentre)
		result = value + dimension / 2;
	destination = static_cast<float>(result);
}

// The variable in m_Name2 decides how the text is read, so it must be set first. Components that
// the text does not supply stay at the zero ParseCommand put there.
void AnimationController::ParseAnimateValue(ScriptCommand &command, const char *value)
{
	Value &target = command.m_Target;
	const UtlSymId_t variable = command.m_Name2;
	if (variable == m_Position)
	{
		// The whole value can be passed for x because ReadDecimal stops at the blank after the
		// first number. The two token reads then step over the first word and fetch the second,
		// which is y; if it is absent, y comes out of an empty word as 0.
		ParsePositionTerm(command, target.a, value, m_RefWide);
		char word[kPositionWordSize];
		const char *rest = ReadTextToken(value, word, sizeof(word), nullptr);
		ReadTextToken(rest, word, sizeof(word), nullptr);
		ParsePositionTerm(command, target.b, word, m_RefTall);
		return;
	}
	if (variable == m_XPos)
	{
		ParsePositionTerm(command, target.a, value, m_RefWide);
		return;
	}
	if (variable == m_YPos)
	{
		ParsePositionTerm(command, target.a, value, m_RefTall);
		return;
	}

	// sscanf gives 0 when the text does not begin with a number and a negative result when it is
	// empty. Both cases are treated as a colour name to look up in the scheme, with all zeros as
	// the fallback.
	if (sscanf(value, "%f %f %f %f", &target.a, &target.b, &target.c, &target.d) <= 0)
	{
		IScheme *scheme = SchemeService() ? SchemeService()->GetIScheme(SchemeHandle()) : nullptr;
		const Color color = scheme ? scheme->GetColor(value, Color(0, 0, 0, 0)) : Color(0, 0, 0, 0);
		target.a = color.r();
		target.b = color.g();
		target.c = color.b();
		target.d = color.a();
	}
	// Sizes follow the proportional layout as positions do, and go through whole numbers on the
	// way. Colours and other variables are not scaled.
	if (variable == m_Size && IsProportionalLayout())
	{
		target.a = static_cast<float>(ScaleIfProportional(ClampToInt(target.a)));
		target.b = static_cast<float>(ScaleIfProportional(ClampToInt(target.b)));
	}
	else if ((variable == m_Wide || variable == m_Tall) && IsProportionalLayout())
		target.a = static_cast<float>(ScaleIfProportional(ClampToInt(target.a)));
}

// Reads the words after the command word and appends the command to the event. The caller's text
// pointer moves along with it. The result is false when the last word read was empty, which means
// that the text ran out.
bool AnimationController::ParseCommand(EventDef &event, int kind, const char *&text, char *token, int tokenSize)
{
	// Every call overwrites the same token buffer, so a word must be used or copied before the
	// next one is read.
	auto next = [&]() -> const char * {
		text = ReadTextToken(text, token, tokenSize, nullptr);
		return token;
	};
	ScriptCommand command;
	// Fields that a command does not read must be zero: an Animate without an anchor relies on
	// m_bRelative being 0.
	memset(&command, 0, sizeof(command));
	command.m_Kind = kind;
	switch (kind)
	{
	case CMD_ANIMATE:
	{
		// The word order is panel, variable, value, interpolator, its number for Pulse and Flicker
		// only, start, duration. In "Animate Foo xpos r10 Pulse 2 0.5 1" the 2 belongs to Pulse,
		// the start is 0.5 and the duration 1.
		command.m_Name1 = SymbolOf(next());
		command.m_Name2 = SymbolOf(next());
		char value[kTokenSize];
		V_CopyString(value, next(), static_cast<int>(sizeof(value)));
		ParseAnimateValue(command, value);
		command.m_Interpolator = CodeByName(kInterpolators, next(), INTERPOLATOR_LINEAR);
		if (command.m_Interpolator == INTERPOLATOR_PULSE || command.m_Interpolator == INTERPOLATOR_FLICKER)
			command.m_InterpolatorParam = ReadFloatText(next());
		command.m_StartTime = ReadFloatText(next());
		command.m_Duration = ReadFloatText(next());
		// The event lasts until its latest Animate ends: start 0.5 with duration 1 gives 1.5. The
		// times of other commands do not count.
		const float end = command.m_StartTime + command.m_Duration;
		if (end > event.m_Duration)
			event.m_Duration = end;
		break;
	}
	case CMD_RUNEVENT:
	case CMD_STOPEVENT:
		command.m_Name1 = SymbolOf(next());
		command.m_Time = ReadFloatText(next());
		break;
	case CMD_STOPANIMATION:
		command.m_Name1 = SymbolOf(next());
		command.m_Name2 = SymbolOf(next());
		command.m_Time = ReadFloatText(next());
		break;
	case CMD_STOPPANELANIMATIONS:
		command.m_Name1 = SymbolOf(next());
		command.m_Time = ReadFloatText(next());
		break;
	default: // SetFont, SetTexture, SetString
		command.m_Name1 = SymbolOf(next());
		command.m_Name2 = SymbolOf(next());
		command.m_Name3 = SymbolOf(next());
		command.m_Time = ReadFloatText(next());
		break;
	}
	event.m_Commands.AddToTail(command);
	return token[0] != '\0';
}

// Adds to m_Events without clearing it. When parsing fails, the events read so far remain and can
// be played, including the one that failed, with the commands it had by then.
bool AnimationController::ParseScriptText(const char *source, int length)
{
	if (!source || length < 0)
		length = 0;
	// The tokenizer reads up to a zero byte: the text gets one at its end.
	char *copy = new char[static_cast<size_t>(length) + 1];
	if (length > 0)
		memcpy(copy, source, static_cast<size_t>(length));
	copy[length] = '\0';

	char token[kTokenSize];
	char eventName[kTokenSize];
	const char *text = copy;
	bool result = true;
	for (;;)
	{
		text = ReadTextToken(text, token, sizeof(token), nullptr);
		if (!token[0])
			break;
		if (V_CompareNoCase(token, "event") != 0)
		{
			Warning("Couldn't parse script file: expected 'event', found '%s'\n", token);
			result = false;
			break;
		}
		text = ReadTextToken(text, eventName, sizeof(eventName), nullptr);
		if (!eventName[0])
		{
			Warning("Couldn't parse script file: expected <event name>, found nothing\n");
			result = false;
			break;
		}
		const int index = m_Events.AddToTail();
		m_Events[index].m_Name = SymbolOf(eventName);
		m_Events[index].m_Duration = 0.0f;

		text = ReadTextToken(text, token, sizeof(token), nullptr);
		if (strcmp(token, "{") != 0)
		{
			Warning("Couldn't parse script sequence '%s': expected '{', found '%s'\n", eventName, token);
			result = false;
			break;
		}
		// A break inside the command loop leaves only that loop, so the failure is carried out to
		// the outer one. Reaching the end of the text before "}" does not count as a failure.
		bool failed = false;
		bool lastTokenRead = true;
		while (lastTokenRead)
		{
			text = ReadTextToken(text, token, sizeof(token), nullptr);
			if (strcmp(token, "}") == 0)
				break;
			const int kind = CodeByName(kCommands, token, -1);
			if (kind < 0)
			{
				Warning("Couldn't parse script sequence '%s': expected <anim command>, found '%s'\n", eventName, token);
				failed = true;
				break;
			}
			// A command that ran into the end of the text ends the event.
			lastTokenRead = ParseCommand(m_Events[index], kind, text, token, sizeof(token));
		}
		if (failed)
		{
			result = false;
			break;
		}
	}
	delete[] copy;
	return result;
}

// Playback.

bool AnimationController::PlaySequence(const char *eventName)
{
	if (m_bReloadOnPlay)
		RereadScriptFile();
	if (!eventName)
		return false;
	// FindSymbol is used instead of SymbolOf so that asking for an unknown event does not use up a
	// place in the pool.
	const UtlSymId_t symbol = Symbols().FindSymbol(eventName);
	if (symbol == UTL_INVAL_SYMBOL)
		return false;
	// Playing an event again restarts it: what is left of the previous run is removed before the
	// commands are scheduled.
	StopEvent(symbol);
	for (int i = 0; i < m_Events.Count(); ++i)
	{
		if (m_Events[i].m_Name != symbol)
			continue;
		for (int c = 0; c < m_Events[i].m_Commands.Count(); ++c)
			ScheduleCommand(m_Events[i], m_Events[i].m_Commands[c]);
		// Only the first event with this name is played, even if the script defines it twice.
		return true;
	}
	return false;
}

// An Animate is put in the running list at once, with its delay kept in the start time, and is
// dropped if its panel cannot be found now. Other commands wait in the pending list and look up
// their panel when they fire.
void AnimationController::ScheduleCommand(const EventDef &event, const ScriptCommand &command)
{
	if (command.m_Kind == CMD_ANIMATE)
	{
		Panel *parent = ParentPanel();
		Panel *panel = parent ? parent->FindChildNamed(Symbols().GetString(command.m_Name1), true) : nullptr;
		if (panel)
			StartAnimation(panel, event.m_Name, command);
		return;
	}
	PendingCommand pending;
	pending.m_Kind = command.m_Kind;
	pending.m_Event = event.m_Name;
	pending.m_Name1 = command.m_Name1;
	pending.m_Name2 = command.m_Name2;
	pending.m_Name3 = command.m_Name3;
	pending.m_FireTime = m_flCurrentTime + command.m_Time;
	m_PendingCommands.AddToTail(pending);
}

void AnimationController::StartAnimation(Panel *panel, UtlSymId_t event, const ScriptCommand &command)
{
	RunningAnimation animation;
	animation.m_Panel.Assign(panel);
	animation.m_Event = event;
	animation.m_Variable = command.m_Name2;
	// The start value is not known yet. StepAnimations reads it from the panel when the start time
	// arrives, so a delayed animation begins from what the panel has then.
	animation.m_bStarted = 0;
	animation.m_StartValue = Value{0.0f, 0.0f, 0.0f, 0.0f};
	animation.m_EndValue = command.m_Target;
	animation.m_Interpolator = command.m_Interpolator;
	animation.m_InterpolatorParam = command.m_InterpolatorParam;
	// Script times are relative to the moment of playing. At time 10, a start of 0.5 and a
	// duration of 2 run from 10.5 to 12.5.
	animation.m_StartTime = m_flCurrentTime + command.m_StartTime;
	animation.m_EndTime = animation.m_StartTime + command.m_Duration;
	animation.m_Anchor = command.m_Anchor;
	m_RunningAnimations.AddToTail(animation);
}

void AnimationController::AdvanceTo(float time)
{
	m_flCurrentTime = time;
	// Without the panel services no handle resolves: nothing can run.
	if (!CoreService() || !PanelService())
		return;
	// Targets were computed for the old size. All work in progress is therefore brought to its end
	// before the script is parsed again for the new one.
	if (RefreshReferenceSize() && m_ScriptFile != UTL_INVAL_SYMBOL && *Symbols().GetString(m_ScriptFile))
	{
		RunDueCommands(true);
		StepAnimations(true);
		RereadScriptFile();
	}
	// Commands come before animations so that an event started by a due command takes its first
	// step in this same call.
	RunDueCommands(false);
	StepAnimations(false);
}

// Brings everything to its end values without waiting. The commands must run first, since they may
// start animations that the second call then finishes.
void AnimationController::FinishAllAnimations()
{
	if (!CoreService() || !PanelService())
		return;
	RunDueCommands(true);
	StepAnimations(true);
}

// Forgets all work without writing end values, so panels stay as they are.
void AnimationController::DropAllAnimations()
{
	m_RunningAnimations.RemoveAll();
	m_PendingCommands.RemoveAll();
}

// Gives 0 for a null or unknown name and for an event without a positive Animate end time.
float AnimationController::EventDuration(const char *eventName)
{
	const UtlSymId_t symbol = eventName ? Symbols().FindSymbol(eventName) : UTL_INVAL_SYMBOL;
	if (symbol == UTL_INVAL_SYMBOL)
		return 0.0f;
	for (int i = 0; i < m_Events.Count(); ++i)
	{
		if (m_Events[i].m_Name == symbol)
			return m_Events[i].m_Duration;
	}
	return 0.0f;
}

void AnimationController::StopEvent(UtlSymId_t event)
{
	// Runs backwards because removing an entry shifts the later ones down, and those have been
	// checked already.
	for (int i = m_PendingCommands.Count() - 1; i >= 0; --i)
	{
		if (m_PendingCommands[i].m_Event == event)
			m_PendingCommands.Remove(i);
	}
	for (int i = m_RunningAnimations.Count() - 1; i >= 0; --i)
	{
		if (m_RunningAnimations[i].m_Event == event)
			m_RunningAnimations.Remove(i);
	}
}

void AnimationController::RunDueCommands(bool forced)
{
	// Events started in this call: an event that starts itself, directly or
	// through others, starts once.
	CUtlVector<UtlSymId_t> startedEvents;
	for (int i = 0; i < m_PendingCommands.Count();)
	{
		if (!forced && m_flCurrentTime < m_PendingCommands[i].m_FireTime)
		{
			++i;
			continue;
		}
		// The command is copied and removed before it runs, because running it can add to or
		// remove from this list and it must not fire twice.
		const PendingCommand command = m_PendingCommands[i];
		m_PendingCommands.Remove(i);
		ExecuteCommand(command, startedEvents);
		// The command may have added or removed commands: scan again.
		i = 0;
	}
}

void AnimationController::ExecuteCommand(const PendingCommand &command, CUtlVector<UtlSymId_t> &startedEvents)
{
	Panel *parent = ParentPanel();
	const char *name1 = Symbols().GetString(command.m_Name1);
	switch (command.m_Kind)
	{
	case CMD_RUNEVENT:
		// With A running B and B running A, both without delay, each is started here once; the
		// next request is dropped. Without this check the loop in RunDueCommands would not end.
		if (startedEvents.Find(command.m_Name1) < 0)
		{
			startedEvents.AddToTail(command.m_Name1);
			PlaySequence(name1);
		}
		break;
	case CMD_STOPEVENT:
		StopEvent(command.m_Name1);
		break;
	case CMD_STOPANIMATION:
	case CMD_STOPPANELANIMATIONS:
	{
		// The stop commands search direct children only, whereas Animate searches at all depths.
		Panel *panel = parent ? parent->FindChildNamed(name1, false) : nullptr;
		if (!panel)
			break;
		PanelHandle handle;
		handle.Assign(panel);
		for (int i = 0; i < m_RunningAnimations.Count();)
		{
			const RunningAnimation &animation = m_RunningAnimations[i];
			// An event's stop commands spare the animations of that same event, so it can clear a
			// panel's other animations and start its own in any order.
			const bool match = animation.m_Panel.CoreHandle() == handle.CoreHandle() &&
							   animation.m_Event != command.m_Event &&
							   (command.m_Kind == CMD_STOPPANELANIMATIONS || animation.m_Variable == command.m_Name2);
			if (!match)
			{
				++i;
				continue;
			}
			m_RunningAnimations.Remove(i);
			// StopAnimation ends with the first match, while StopPanelAnimations goes on through
			// the whole list.
			if (command.m_Kind == CMD_STOPANIMATION)
				break;
		}
		break;
	}
	case CMD_SETFONT:
	case CMD_SETTEXTURE:
	case CMD_SETSTRING:
	{
		// SetFont searches at all depths; the other two look at direct children only.
		const bool recurse = command.m_Kind == CMD_SETFONT;
		Panel *panel = parent ? parent->FindChildNamed(name1, recurse) : nullptr;
		if (panel)
			ApplyTextVariable(panel, command.m_Name2, command.m_Name3);
		break;
	}
	default:
		break;
	}
}

// Hands the panel a record named after the variable, holding one key of the same name with the
// text. The record is made and destroyed here.
void AnimationController::ApplyTextVariable(Panel *panel, UtlSymId_t variable, UtlSymId_t value)
{
	const char *name = Symbols().GetString(variable);
	KeyValues *record = new KeyValues(name);
	record->CreateKey(name)->SetOwnString(Symbols().GetString(value));
	panel->ApplyInfoValues(record);
	record->Destroy();
}

// Needs a time from the start up to, but not including, the end. StepAnimations ensures this, so
// the divisor is above zero and p stays between 0 and 1. Going from 100 to 200 at p = 0.5, Accel
// gives 0.25 and so 125, while linear gives 150.
AnimationController::Value AnimationController::Interpolate(const RunningAnimation &animation) const
{
	const float p = (m_flCurrentTime - animation.m_StartTime) / (animation.m_EndTime - animation.m_StartTime);
	float shaped = p;
	switch (animation.m_Interpolator)
	{
	case INTERPOLATOR_ACCEL:
		shaped = p * p;
		break;
	case INTERPOLATOR_DEACCEL:
		shaped = std::sqrt(p);
		break;
	// The parameter is the number of full waves over the duration, and the wave begins at the end
	// value. With 2, the factor is 1 at p = 0, 0 at p = 0.25 and 1 again at p = 0.5.
	case INTERPOLATOR_PULSE:
		shaped = static_cast<float>(
			0.5 * (std::cos(2.0 * 3.141592653589793 * animation.m_InterpolatorParam * p) + 1.0));
		break;
	// Each step picks the end or the start value at random, with the parameter as the chance of
	// the end value: 0.3 shows it in about three steps out of ten.
	case INTERPOLATOR_FLICKER:
		shaped = RandomFloat(0.0f, 1.0f) < animation.m_InterpolatorParam ? 1.0f : 0.0f;
		break;
	case INTERPOLATOR_SIMPLESPLINE:
		shaped = 3.0f * p * p - 2.0f * p * p * p;
		break;
	default:
		break;
	}
	const Value &from = animation.m_StartValue;
	const Value &to = animation.m_EndValue;
	return Value{from.a + shaped * (to.a - from.a), from.b + shaped * (to.b - from.b),
		from.c + shaped * (to.c - from.c), from.d + shaped * (to.d - from.d)};
}

// Writes one value for each animation that has begun. When forced, start times are ignored and
// every animation whose panel still exists gets its end value and is removed.
void AnimationController::StepAnimations(bool forced)
{
	for (int i = 0; i < m_RunningAnimations.Count();)
	{
		RunningAnimation &animation = m_RunningAnimations[i];
		if (!forced && m_flCurrentTime < animation.m_StartTime)
		{
			++i;
			continue;
		}
		// A deleted panel's animation goes without touching the panel.
		Panel *panel = animation.m_Panel.Resolve();
		if (!panel)
		{
			m_RunningAnimations.Remove(i);
			continue;
		}
		// Read once, on the first step at or after the start time. A forced step needs no start
		// value because it writes the end value directly.
		if (!animation.m_bStarted && !forced)
		{
			animation.m_StartValue = ReadVariable(panel, animation.m_Variable, animation.m_Anchor);
			animation.m_bStarted = 1;
		}
		// The last write uses the exact end value, not a blended one, which also matters for Pulse
		// and Flicker. A duration of zero ends on the first step, without a division.
		const bool ended = forced || !(m_flCurrentTime < animation.m_EndTime);
		const Value value = ended ? animation.m_EndValue : Interpolate(animation);
		// Copied before the write because the panel's code may start or stop animations while it
		// runs, and the reference into the list could then be stale. The count is checked
		// afterwards for the same reason.
		const UtlSymId_t variable = animation.m_Variable;
		const Anchor anchor = animation.m_Anchor;
		WriteVariable(panel, variable, anchor, value);
		if (ended && i < m_RunningAnimations.Count())
			m_RunningAnimations.Remove(i);
		else
			++i;
	}
}

bool AnimationController::IsPositionVariable(UtlSymId_t variable) const
{
	return variable == m_Position || variable == m_XPos || variable == m_YPos;
}

// Gives zero offsets when there is no anchor or its panel is not found. The panel is looked up on
// every read and write, so an animation follows an anchor that moves.
void AnimationController::AnchorOffsets(const Anchor &anchor, int &offsetX, int &offsetY)
{
	offsetX = offsetY = 0;
	if (!anchor.m_bRelative)
		return;
	Panel *parent = ParentPanel();
	Panel *anchorPanel = parent ? parent->FindChildNamed(Symbols().GetString(anchor.m_AnchorPanel), true) : nullptr;
	if (!anchorPanel)
		return;
	int x = 0, y = 0, wide = 0, tall = 0;
	anchorPanel->GetPlacement(x, y, wide, tall);
	// The halves are of (x + wide) and (y + tall), not x + wide / 2.
	const int right = ClampToIntRange(static_cast<int64_t>(x) + wide);
	const int bottom = ClampToIntRange(static_cast<int64_t>(y) + tall);
	// With x = 10 and wide = 100 this gives 55. Half the sum of two ints fits an int, so no
	// clamping is needed here.
	const int midX = static_cast<int>((static_cast<int64_t>(x) + wide) / 2);
	const int midY = static_cast<int>((static_cast<int64_t>(y) + tall) / 2);
	switch (anchor.m_Alignment)
	{
	case ALIGN_NORTH:
		offsetX = midX, offsetY = y;
		break;
	case ALIGN_NORTHEAST:
		offsetX = right, offsetY = y;
		break;
	case ALIGN_WEST:
		offsetX = x, offsetY = midY;
		break;
	case ALIGN_CENTER:
		offsetX = midX, offsetY = midY;
		break;
	case ALIGN_EAST:
		offsetX = right, offsetY = midY;
		break;
	case ALIGN_SOUTHWEST:
		offsetX = x, offsetY = bottom;
		break;
	case ALIGN_SOUTH:
		offsetX = midX, offsetY = bottom;
		break;
	case ALIGN_SOUTHEAST:
		offsetX = right, offsetY = bottom;
		break;
	default:
		offsetX = x, offsetY = y;
		break;
	}
}

// Returns the value in the same terms as a script target: positions have the anchor's offset taken
// off, and WriteVariable adds it back. A panel at x = 150 with an anchor offset of 100 reads as
// 50.
AnimationController::Value AnimationController::ReadVariable(Panel *panel, UtlSymId_t variable, const Anchor &anchor)
{
	Value value{0.0f, 0.0f, 0.0f, 0.0f};
	int offsetX = 0, offsetY = 0;
	if (IsPositionVariable(variable))
		AnchorOffsets(anchor, offsetX, offsetY);
	int x = 0, y = 0, wide = 0, tall = 0;
	if (variable == m_Position || variable == m_XPos || variable == m_YPos || variable == m_Size ||
		variable == m_Wide || variable == m_Tall)
		panel->GetPlacement(x, y, wide, tall);
	if (variable == m_Position)
	{
		value.a = static_cast<float>(static_cast<int64_t>(x) - offsetX);
		value.b = static_cast<float>(static_cast<int64_t>(y) - offsetY);
	}
	else if (variable == m_Size)
	{
		value.a = static_cast<float>(wide);
		value.b = static_cast<float>(tall);
	}
	else if (variable == m_FgColor || variable == m_BgColor)
	{
		const Color color = variable == m_FgColor ? panel->ForegroundColor() : panel->BackgroundColor();
		value = Value{static_cast<float>(color.r()), static_cast<float>(color.g()), static_cast<float>(color.b()),
			static_cast<float>(color.a())};
	}
	else if (variable == m_XPos)
		value.a = static_cast<float>(static_cast<int64_t>(x) - offsetX);
	else if (variable == m_YPos)
		value.a = static_cast<float>(static_cast<int64_t>(y) - offsetY);
	else if (variable == m_Wide)
		value.a = static_cast<float>(wide);
	else if (variable == m_Tall)
		value.a = static_cast<float>(tall);
	else
	{
		// For other variables the panel is asked by name. Only a float or colour answer is used;
		// with no answer or another type, the animation starts from zeros.
		const char *name = Symbols().GetString(variable);
		KeyValues *request = new KeyValues(name);
		if (panel->AnswerInfoRequest(request))
		{
			KeyValues *answer = request->LookupKey(name);
			const KeyValues::types_t type = answer ? answer->GetValueType() : KeyValues::TYPE_NONE;
			if (type == KeyValues::TYPE_FLOAT)
				value.a = answer->ReadFloat();
			else if (type == KeyValues::TYPE_COLOR)
			{
				const Color color = answer->ReadColor();
				value = Value{static_cast<float>(color.r()), static_cast<float>(color.g()),
					static_cast<float>(color.b()), static_cast<float>(color.a())};
			}
		}
		request->Destroy();
	}
	return value;
}

void AnimationController::WriteVariable(Panel *panel, UtlSymId_t variable, const Anchor &anchor, const Value &value)
{
	int offsetX = 0, offsetY = 0;
	if (IsPositionVariable(variable))
		AnchorOffsets(anchor, offsetX, offsetY);
	// The offset is added in double because a float cannot hold every large int exactly.
	if (variable == m_Position)
		panel->MoveTo(ClampToInt(static_cast<double>(value.a) + offsetX), ClampToInt(static_cast<double>(value.b) + offsetY));
	else if (variable == m_Size)
		panel->Resize(ClampToInt(value.a), ClampToInt(value.b));
	else if (variable == m_FgColor || variable == m_BgColor)
	{
		const Color color(LowByte(value.a), LowByte(value.b), LowByte(value.c), LowByte(value.d));
		if (variable == m_FgColor)
			panel->SetForegroundColor(color);
		else
			panel->SetBackgroundColor(color);
	}
	else if (variable == m_XPos || variable == m_YPos)
	{
		int x, y;
		// Only one coordinate is animated, so the other is read first and written back unchanged.
		// Width and height below work in the same way.
		panel->GetPlace(x, y);
		if (variable == m_XPos)
			x = ClampToInt(static_cast<double>(value.a) + offsetX);
		else
			y = ClampToInt(static_cast<double>(value.a) + offsetY);
		panel->MoveTo(x, y);
	}
	else if (variable == m_Wide || variable == m_Tall)
	{
		int wide, tall;
		panel->GetExtent(wide, tall);
		if (variable == m_Wide)
			wide = ClampToInt(value.a);
		else
			tall = ClampToInt(value.a);
		panel->Resize(wide, tall);
	}
	else
	{
		// One record serves every write of a step (renamed to the variable);
		// a write made while it is in use gets a record of its own.
		const bool reuse = !m_bWriteRecordInUse;
		KeyValues *record = reuse ? WriteRecord(variable) : new KeyValues(Symbols().GetString(variable));
		KeyValues *key = reuse ? record->FirstChild() : record->CreateKey(Symbols().GetString(variable));
		// The panel gets a float when b, c and d are all zero, and a colour otherwise. This is how
		// a single number is told apart from four components.
		if (SameValue(value, 0.0f, 0.0f, 0.0f))
			key->WriteFloat(nullptr, value.a);
		else
			key->WriteColor(nullptr, Color(LowByte(value.a), LowByte(value.b), LowByte(value.c), LowByte(value.d)));
		// Set around the call because the panel's code may lead to another write, which must not
		// change the record being read. Only the write that took the shared record clears the
		// flag.
		m_bWriteRecordInUse = true;
		panel->ApplyInfoValues(record);
		if (reuse)
			m_bWriteRecordInUse = false;
		else
			record->Destroy();
	}
}

// Returns a record named after the variable with one key of the same name. The controller keeps
// ownership, so callers must not destroy it.
KeyValues *AnimationController::WriteRecord(UtlSymId_t variable)
{
	const char *name = Symbols().GetString(variable);
	// A panel may have changed the record: it is made again unless it is
	// still one key holding one value key.
	KeyValues *key = m_pWriteRecord ? m_pWriteRecord->FirstChild() : nullptr;
	if (!key || key->NextSibling() || key->FirstChild())
	{
		if (m_pWriteRecord)
			m_pWriteRecord->Destroy();
		m_pWriteRecord = new KeyValues(name);
		m_pWriteRecord->CreateKey(name);
		m_WriteRecordVariable = variable;
		return m_pWriteRecord;
	}
	if (m_WriteRecordVariable != variable)
	{
		m_pWriteRecord->SetName(name);
		key->SetName(name);
		m_WriteRecordVariable = variable;
	}
	return m_pWriteRecord;
}

// Panels are compared by handle, and only the first match is removed. No end value is written.
void AnimationController::RemoveFirstAnimation(Panel *panel, UtlSymId_t variable)
{
	PanelHandle handle;
	handle.Assign(panel);
	for (int i = 0; i < m_RunningAnimations.Count(); ++i)
	{
		if (m_RunningAnimations[i].m_Panel.CoreHandle() == handle.CoreHandle() &&
			m_RunningAnimations[i].m_Variable == variable)
		{
			m_RunningAnimations.Remove(i);
			return;
		}
	}
}

// The unused components must be zero, as that is what makes WriteVariable send a plain number to
// the panel.
void AnimationController::AnimateVariable(Panel *panel, const char *variable, float target, float delay,
	float duration, int interpolator, float parameter)
{
	StartCodeAnimation(panel, variable, Value{target, 0.0f, 0.0f, 0.0f}, delay, duration, interpolator, parameter);
}

void AnimationController::AnimateVariable(Panel *panel, const char *variable, Color target, float delay,
	float duration, int interpolator, float parameter)
{
	const Value value{static_cast<float>(target.r()), static_cast<float>(target.g()), static_cast<float>(target.b()),
		static_cast<float>(target.a())};
	StartCodeAnimation(panel, variable, value, delay, duration, interpolator, parameter);
}

// Replaces an animation already running on the same variable, so the two do not both write to it.
// The target is taken as given: no proportional scaling and no anchor. A null panel or name is
// ignored.
void AnimationController::StartCodeAnimation(Panel *panel, const char *variable, const Value &target, float delay,
	float duration, int interpolator, float parameter)
{
	if (!panel || !variable)
		return;
	const UtlSymId_t symbol = SymbolOf(variable);
	RemoveFirstAnimation(panel, symbol);
	ScriptCommand command;
	memset(&command, 0, sizeof(command));
	command.m_Kind = CMD_ANIMATE;
	command.m_Name2 = symbol;
	command.m_Target = target;
	command.m_Interpolator = interpolator;
	command.m_InterpolatorParam = parameter;
	command.m_StartTime = delay;
	command.m_Duration = duration;
	StartAnimation(panel, 0, command);
}

namespace
{
AnimationController *s_pSharedController = nullptr;
}

// Creates the controller on the first call, without a parent. Script commands that look for a
// panel find none while there is no parent; AnimateVariable is handed its panel and does not need
// one.
AnimationController *SharedAnimationController()
{
	if (!s_pSharedController)
		s_pSharedController = new AnimationController(nullptr);
	return s_pSharedController;
}

// May be called when nothing was created, since deleting null does nothing. Pointers obtained
// earlier become invalid, and clearing the variable lets a later SharedAnimationController call
// make a new one.
void ReleaseSharedAnimationController()
{
	delete s_pSharedController;
	s_pSharedController = nullptr;
}
} // namespace vgui
