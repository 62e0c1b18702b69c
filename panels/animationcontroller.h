// vgui::AnimationController: plays the named events of an animation script
// on the panels below its parent, and animates single panel variables for
// code.
//
// Script text (scripts/HudAnimations.txt and the like), one event after
// another, keywords in any letter case, "//" and "/* */" comments:
//
//   event FadeBox
//   {
//       animate Box  alpha    0               Linear 0 0.5
//       animate Box  fgcolor  "255 0 0 128"   Accel 0.2 1
//       animate Box  position "(se:Other)10 5" Spline 0 1
//       runevent Other 0.5
//       stopevent Other 1      stopanimation Box alpha 1
//       StopPanelAnimations Box 1
//       SetFont Box font Default 1   SetTexture Box image x 1   SetString Box text "hi" 1
//   }
//
// Interpolators: Linear (any other word), Accel, Deaccel, Pulse <frequency>,
// Flicker <chance>, Spline. Positions ("position", "xpos", "ypos") are
// terms: a plain number, "r40" (40 from the far edge), "c-20" (20 before
// the centre) or, quoted, "(se:Panel)10" (10 from an anchor point of
// another panel). Sizes and positions are scheme units, scaled to the
// screen. "size", "wide" and "tall" are scaled too; other variables take up
// to four numbers or a scheme colour name.
//
// Bad text: a token is at most 511 characters and the second word of a
// "position" value at most 31 (longer ones are cut); a syntax error warns
// once, answers false and keeps the events read before it. Names are
// symbols of one process-wide case-insensitive pool; once the pool is full
// new names are no symbol (warned once), so no script can end the process.
//
// Playback: AdvanceTo (once a frame) fires due commands and steps running
// animations in start order; animated panels are held by handle and an
// animation whose panel is gone is dropped without touching it.
#pragma once

#include "panels/panel.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"

namespace vgui
{
class AnimationController : public Panel
{
public:
	enum CommandKind
	{
		CMD_ANIMATE = 0,
		CMD_RUNEVENT,
		CMD_STOPEVENT,
		CMD_STOPANIMATION,
		CMD_STOPPANELANIMATIONS,
		CMD_SETFONT,
		CMD_SETTEXTURE,
		CMD_SETSTRING,
	};
	enum Interpolator
	{
		INTERPOLATOR_LINEAR = 0,
		INTERPOLATOR_ACCEL,
		INTERPOLATOR_DEACCEL,
		INTERPOLATOR_PULSE,
		INTERPOLATOR_FLICKER,
		INTERPOLATOR_SIMPLESPLINE,
	};
	enum Alignment
	{
		ALIGN_NORTHWEST = 0,
		ALIGN_NORTH,
		ALIGN_NORTHEAST,
		ALIGN_WEST,
		ALIGN_CENTER,
		ALIGN_EAST,
		ALIGN_SOUTHWEST,
		ALIGN_SOUTH,
		ALIGN_SOUTHEAST,
	};

	struct Value
	{
		float a, b, c, d;
	};

	// A position measured from a point of another panel (by name).
	struct Anchor
	{
		unsigned char m_bRelative;
		UtlSymId_t m_AnchorPanel;
		int m_Alignment;
	};

	// One script line; the fields a kind does not use stay zero.
	struct ScriptCommand
	{
		int m_Kind;
		UtlSymId_t m_Name1; // panel, or event for runevent / stopevent
		UtlSymId_t m_Name2; // variable
		UtlSymId_t m_Name3; // SetFont / SetTexture / SetString value
		float m_Time; // seconds from the event's start (not animate)
		Value m_Target;
		int m_Interpolator;
		float m_InterpolatorParam; // Pulse frequency or Flicker chance
		float m_StartTime; // animate: seconds from the event's start
		float m_Duration; // animate: seconds
		Anchor m_Anchor;
	};

	struct EventDef
	{
		UtlSymId_t m_Name;
		float m_Duration; // largest start + duration of its animate lines
		CUtlVector<ScriptCommand> m_Commands;
	};

	struct RunningAnimation
	{
		PanelHandle m_Panel;
		UtlSymId_t m_Event; // 0 for code-started animations
		UtlSymId_t m_Variable;
		unsigned char m_bStarted;
		Value m_StartValue;
		Value m_EndValue;
		int m_Interpolator;
		float m_InterpolatorParam;
		float m_StartTime; // absolute, controller time
		float m_EndTime;
		Anchor m_Anchor;
	};

	struct PendingCommand
	{
		int m_Kind;
		UtlSymId_t m_Event;
		UtlSymId_t m_Name1, m_Name2, m_Name3;
		float m_FireTime; // absolute
	};

	explicit AnimationController(Panel *parent);
	~AnimationController() override;

	static const char *StaticClassName() { return "AnimationController"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	KeyBindingClassMap *ClassKeyBindingMap() override;

	// Loading (the reference panel's size, or the screen's, resolves "r" and
	// "c" position terms). UseScriptFile empties the events (and with wipe
	// the running animations and pending commands) and reads the file.
	bool UseScriptFile(EnginePanel referencePanel, const char *fileName, bool wipe);
	void RereadScriptFile();
	bool ReadScriptFile(const char *fileName);
	// Appends the events of a script held in memory (length bytes; a zero
	// byte ends it early).
	bool ParseScriptText(const char *text, int length);
	void ParsePositionTerm(ScriptCommand &command, float &destination, const char *term, int dimension);
	static int AlignmentByName(const char *name);
	// Whether the reference rectangle changed; the cache takes it either way.
	bool RefreshReferenceSize();

	// Playback.
	void SetReloadOnPlay(bool state) { m_bReloadOnPlay = state; }
	bool PlaySequence(const char *eventName);
	void AdvanceTo(float time);
	float EventDuration(const char *eventName);
	void FinishAllAnimations();
	void DropAllAnimations();
	void StopEvent(UtlSymId_t event);
	void AnimateVariable(Panel *panel, const char *variable, float target, float delay, float duration,
		int interpolator, float parameter = 0.0f);
	void AnimateVariable(Panel *panel, const char *variable, Color target, float delay, float duration,
		int interpolator, float parameter = 0.0f);

	// What the controller holds, for its callers and tests.
	float CurrentTime() const { return m_flCurrentTime; }
	int EventCount() const { return m_Events.Count(); }
	const EventDef &EventAt(int index) const { return m_Events[index]; }
	int RunningAnimationCount() const { return m_RunningAnimations.Count(); }
	const RunningAnimation &RunningAnimationAt(int index) const { return m_RunningAnimations[index]; }
	int PendingCommandCount() const { return m_PendingCommands.Count(); }
	const PendingCommand &PendingCommandAt(int index) const { return m_PendingCommands[index]; }
	void GetReferenceRect(int &x, int &y, int &wide, int &tall) const
	{
		x = m_RefX;
		y = m_RefY;
		wide = m_RefWide;
		tall = m_RefTall;
	}

	// The pool every controller's names live in.
	static CUtlSymbolPool &Symbols();
	// The text's symbol, added when new (none once the pool is full).
	static UtlSymId_t SymbolOf(const char *text);

private:
	void ScheduleCommand(const EventDef &event, const ScriptCommand &command);
	void StartAnimation(Panel *panel, UtlSymId_t event, const ScriptCommand &command);
	void RunDueCommands(bool forced);
	void ExecuteCommand(const PendingCommand &command, CUtlVector<UtlSymId_t> &startedEvents);
	void StepAnimations(bool forced);
	Value Interpolate(const RunningAnimation &animation) const;
	void AnchorOffsets(const Anchor &anchor, int &x, int &y);
	Value ReadVariable(Panel *panel, UtlSymId_t variable, const Anchor &anchor);
	void WriteVariable(Panel *panel, UtlSymId_t variable, const Anchor &anchor, const Value &value);
	void ApplyTextVariable(Panel *panel, UtlSymId_t variable, UtlSymId_t value);
	// The kept write record, named by the variable.
	KeyValues *WriteRecord(UtlSymId_t variable);
	void RemoveFirstAnimation(Panel *panel, UtlSymId_t variable);
	// A code-started animation (event 0, no anchor) in place of the first of its variable.
	void StartCodeAnimation(Panel *panel, const char *variable, const Value &target, float delay, float duration,
		int interpolator, float parameter);
	bool IsPositionVariable(UtlSymId_t variable) const;
	int ScaleIfProportional(int value);
	bool ParseCommand(EventDef &event, int kind, const char *&text, char *token, int tokenSize);
	void ParseAnimateValue(ScriptCommand &command, const char *value);

	bool m_bReloadOnPlay;
	float m_flCurrentTime;
	CUtlVector<EventDef> m_Events;
	CUtlVector<RunningAnimation> m_RunningAnimations;
	CUtlVector<PendingCommand> m_PendingCommands;
	UtlSymId_t m_Position, m_Size, m_FgColor, m_BgColor, m_XPos, m_YPos, m_Wide, m_Tall;
	UtlSymId_t m_ScriptFile;
	PanelHandle m_ReferencePanel;
	int m_RefX, m_RefY, m_RefWide, m_RefTall;
	// The record declared variables are written through, kept between writes.
	KeyValues *m_pWriteRecord;
	bool m_bWriteRecordInUse;
	UtlSymId_t m_WriteRecordVariable;
};

// The controller without a parent that code-driven fades use (frames); made
// at the first call and kept until the client stops its panels. It cannot
// find panels by name: it serves AnimateVariable and AdvanceTo.
AnimationController *SharedAnimationController();
// Deletes the shared controller (its panel belongs to the panel system that
// is stopping, and a library unloaded with it would leak it); the next call
// of SharedAnimationController makes a new one.
void ReleaseSharedAnimationController();
} // namespace vgui
