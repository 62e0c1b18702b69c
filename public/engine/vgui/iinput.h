// The panel system's input service ("VGUI_Input005"): key focus, mouse
// capture, the modal sub-tree, the cursor and key state, the desktop's input
// languages with their conversion and sentence modes, and the input
// method's candidate list; and the engine's internal input interface
// ("VGUI_InputInternal001"), kept by the client.
#pragma once

#include "engine/vgui/vguitypes.h"

#define VGUI_INPUT_INTERFACE_VERSION "VGUI_Input005"
#define VGUI_INPUTINTERNAL_INTERFACE_VERSION "VGUI_InputInternal001"

namespace vgui
{
// One input language, conversion mode or sentence mode as the input service
// lists it: a display name (a name beginning with "#" is a localisation
// token), the handle that selects it, and whether it is the active one.
struct InputMethodItem
{
	wchar m_Name[128];
	int m_Handle;
	bool m_bActive;
};

class IInput
{
public:
	virtual EnginePanel GetFocus() = 0;
	virtual EnginePanel GetMouseCapture() = 0;
	virtual EnginePanel GetModalSubTree() = 0;
	virtual bool ShouldModalSubTreeReceiveMessages() = 0;
	virtual void GetCursorPos(int &x, int &y) = 0;
	virtual void SetCursorPos(int x, int y) = 0;
	virtual CursorCode GetCursorOveride() = 0;
	virtual bool IsKeyDown(KeyCode code) = 0;
	virtual void OnKeyCodeUnhandled(KeyCode code) = 0;
	// Sends every mouse event to this panel until it is set to 0.
	virtual void SetMouseCapture(EnginePanel panel) = 0;
	// Whether a mouse button is held down.
	virtual bool IsMouseDown(MouseCode code) = 0;
	// The panel under the cursor (0 for none).
	virtual EnginePanel GetMouseOver() = 0;
	// The application-modal panel (a frame shown modal), 0 for none.
	virtual void SetAppModalSurface(EnginePanel panel) = 0;
	virtual EnginePanel GetAppModalSurface() = 0;
	virtual void ReleaseAppModalSurface() = 0;

	// Input languages: the current one's handle, the English one's, a
	// switch by handle (an unknown handle changes nothing) and to the next
	// or previous in the desktop's list; the current language's short code
	// ("EN") into a terminated buffer of wide characters.
	virtual int GetCurrentInputLanguage() = 0;
	virtual int GetEnglishInputLanguage() = 0;
	virtual void SetInputLanguage(int handle) = 0;
	virtual void CycleInputLanguage(bool forward) = 0;
	virtual void GetInputLanguageShortCode(wchar *buffer, int bufferChars) = 0;
	// The lists the edit menu offers: fills at most maxItems records and
	// answers how many there are (0 for none).
	virtual int GetInputLanguages(InputMethodItem *items, int maxItems) = 0;
	virtual int GetConversionModes(InputMethodItem *items, int maxItems) = 0;
	virtual int GetSentenceModes(InputMethodItem *items, int maxItems) = 0;
	virtual void SetConversionMode(int handle) = 0;
	virtual void SetSentenceMode(int handle) = 0;
	// The input method's candidate list: its length (0 when none is
	// offered), one candidate's text into a terminated buffer, the selected
	// index, the page size and start, and whether the desktop numbers the
	// candidates from 1.
	virtual int GetCandidateListCount() = 0;
	virtual void GetCandidate(int index, wchar *buffer, int bufferChars) = 0;
	virtual int GetCandidateListSelectedItem() = 0;
	virtual int GetCandidateListPageSize() = 0;
	virtual int GetCandidateListPageStart() = 0;
	virtual void SetCandidateListPageStart(int start) = 0;
	virtual bool CandidateListStartsAtOne() = 0;
	// Whether composition text is drawn inverted, and where the desktop
	// should place its candidate window (screen pixels).
	virtual bool ShouldInvertCompositionString() = 0;
	virtual void SetCandidateWindowPos(int x, int y) = 0;

protected:
	~IInput() = default;
};

class IInputInternal
{
public:
	// Input arriving from the engine's input system.
	virtual void InternalCursorMoved(int x, int y) = 0;
	virtual void InternalMousePressed(MouseCode code) = 0;
	virtual void InternalMouseReleased(MouseCode code) = 0;

protected:
	~IInputInternal() = default;
};
} // namespace vgui
