// Received user messages through the client's router: any type, any body,
// with a hook on every one of the game's messages. Every hook reads the body
// its own way (bytes, texts, angles, coordinates, variable-length numbers)
// until it runs out, so short and ragged bodies reach each reader. Whatever
// the input, a type out of range is reported and answers false; a known
// type runs all its hooks, each from the body's first bit, and the router's
// reader is left where it was.
//
// "Shake" and "Fade" also run the view effects' own hooks: whatever the body
// (NaN and infinite floats, any flags, fades without end), the effects keep
// at most 32 shakes and 256 fades, and their next update and fade colour
// run on what was kept.
//
// "VGUIMenu" also runs the client mode's own hook against a viewport with one
// menu ("team"): whatever the body, the menu gets at most 255 keys, each key
// and value at most 254 characters, and the client mode reads from its own
// copy of the reader.
//
// Input: bytes 0-3 the message type (little-endian, signed), then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/hlclient.h"
#include "client/menus/baseviewport.h"
#include "client/view/vieweffects.h"
#include "game_shared/core/usermessages.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"

namespace
{
// Bit positions each hook started from, for the check after the dispatch.
int s_StartBits[4];
int s_Calls = 0;

void Started(const CBitReader &message)
{
	if (s_Calls < 4)
		s_StartBits[s_Calls] = message.m_iCurBit;
	++s_Calls;
}

void ReadBytesAndTexts(CBitReader &message)
{
	Started(message);
	char text[256];
	while (!message.IsOverflowed() && message.m_iCurBit < message.m_nDataBits)
	{
		message.ReadByte();
		message.ReadText(text, sizeof(text));
		if (strlen(text) >= sizeof(text))
			abort();
	}
}

void ReadGeometry(CBitReader &message)
{
	Started(message);
	Vector v;
	while (!message.IsOverflowed() && message.m_iCurBit < message.m_nDataBits)
	{
		message.ReadCoordVector(v);
		message.ReadAngle(message.ReadUBits(5) + 1);
		message.ReadNormalVector(v);
		message.ReadFloat();
	}
}

void ReadNumbers(CBitReader &message)
{
	Started(message);
	uint8 bytes[64];
	while (!message.IsOverflowed() && message.m_iCurBit < message.m_nDataBits)
	{
		message.ReadVarUInt();
		message.ReadSBits(message.ReadUBits(5) + 1);
		message.ReadBytes(bytes, message.ReadUBits(6));
		message.ReadBitLong(32, true);
	}
}

void ReadOnlyTheHead(CBitReader &message)
{
	Started(message);
	message.ReadLong();
}

// The menu the "VGUIMenu" hook fills; it checks the bounds of what it gets.
class CCheckedMenu final : public IViewPortPanel
{
public:
	const char *ViewportPanelName() override { return "team"; }
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool) override {}
	vgui::EnginePanel PanelHandle() override { return 0; }
	bool IsShown() override { return false; }
	void AttachToParentHandle(vgui::EnginePanel) override {}
	void ApplyPanelData(KeyValues *data) override
	{
		int count = 0;
		for (KeyValues *key = data->FirstChild(); key; key = key->NextSibling())
		{
			if (++count > 255 || strlen(key->GetKeyNameText()) > 254 || strlen(key->ReadString()) > 254)
				abort();
		}
	}
};

class CMenuViewport final : public CBaseViewport
{
public:
	IViewPortPanel *FindPanelByName(const char *panelName) override
	{
		return strcmp(panelName, "team") == 0 ? &m_Menu : nullptr;
	}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	CCheckedMenu m_Menu;
};

class CFuzzMode final : public ClientModeShared
{
public:
	void SetViewport(CBaseViewport *viewport) { m_pViewport = viewport; }
};

CFuzzMode s_Mode;

const UserMessageHook_t kHooks[] = {ReadBytesAndTexts, ReadGeometry, ReadNumbers, ReadOnlyTheHead};

void HookEveryMessage()
{
	for (int i = 0; i < g_pUserMessageRegistry->Count(); ++i)
	{
		// Each message gets two or three hooks, rotating through the readers.
		const char *name = g_pUserMessageRegistry->GetUserMessageNameAt(i);
		for (int h = 0; h < 2 + i % 2; ++h)
			g_pUserMessageRegistry->HookMessage(name, kHooks[(i + h) % 4]);
	}
	// The viewport is a panel: it lives in the program's panel system.
	ConnectPanelProgram("usermessages");
	s_Mode.SetViewport(new CMenuViewport());
	ActiveClientMode = &s_Mode;
	g_pUserMessageRegistry->HookMessage("VGUIMenu", &ClientModeShared::HandleVGuiMenuMessage);
	vieweffects->Init();
}

// The view effects after a message: within their limits, and their update
// and fade colour run on what they keep.
void CheckViewEffects()
{
	CViewEffects *effects = ViewEffects();
	if (effects->ShakeCount() > CViewEffects::MAX_SHAKES || effects->FadeCount() > CViewEffects::MAX_FADES)
		abort();
	effects->UpdateShake();
	uint8 r, g, b, a;
	bool modulate;
	effects->GetFadeColor(nullptr, &r, &g, &b, &a, &modulate);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bHooked = (HookEveryMessage(), true);
	(void)s_bHooked;
	if (size < 4)
		return 0;
	int32_t type;
	memcpy(&type, data, sizeof(type));
	CBitReader message(data + 4, static_cast<int32>(size - 4));

	CSpewCapture quiet;
	s_Calls = 0;
	const bool handled = HLClient()->RouteUserMessage(type, message);
	const bool known = type >= 0 && type < g_pUserMessageRegistry->Count();
	if (handled != known || message.m_iCurBit != 0 || message.IsOverflowed())
		abort();
	if (known)
	{
		const int expected = 2 + type % 2;
		if (s_Calls != expected)
			abort();
		for (int i = 0; i < expected; ++i)
		{
			if (s_StartBits[i] != 0)
				abort();
		}
	}
	else if (s_Calls != 0 || quiet.Entries().size() != 1)
		abort();
	CheckViewEffects();
	return 0;
}
