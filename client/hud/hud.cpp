#include "client/hud/hud.h"

#include <new>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hudelement.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "engine/ifilesystem.h"
#include "engine/iengineclient.h"
#include "tier1/appsystems.h"
#include "game_shared/core/usermessages.h"
#include "panels/animationcontroller.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mempool.h"
#include "tier1/strtools.h"

namespace
{
// Every icon record of the HUD's dictionary (made before gHUD, so that it
// outlives it).
CFixedBlockPool s_TexturePool(sizeof(CHudTexture), 128, CFixedBlockPool::GROW_FAST, "CHudTexture");

const char *const kTextureScripts[] = {"scripts/hud_textures", "scripts/mod_textures"};

// Both texture scripts, in order, into one temporary dictionary.
void ReadBothTextureScripts(CHudTextureDict &dict)
{
	for (const char *script : kTextureScripts)
		ReadTextureScript(dict, script, nullptr);
}
} // namespace

CHud gHUD;

// Not 0: replaces the local player's hide mask.
ConVar hidehud("hidehud", "0", FCVAR_CHEAT);

namespace
{
void CC_TestHudAnim()
{
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("Usage:\n   testhudanim <anim name>\n");
		return;
	}
	if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
		animator->PlaySequence(engine->Cmd_Argv(1));
}
ConCommand testhudanim("testhudanim", CC_TestHudAnim, "Test a hud element animation.\n\tArguments: <anim name>\n",
	FCVAR_CHEAT);

vgui::Panel *PanelOf(CHudElement *element)
{
	return dynamic_cast<vgui::Panel *>(element);
}
} // namespace

void CHud::InitHud()
{
	if (g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("ResetHUD") >= 0)
		g_pUserMessageRegistry->HookMessage("ResetHUD", &CHud::HandleResetHudMessage);

	m_CenterPrintFont = 0;
	if (vgui::ISchemeManager *schemes = vgui::SchemeService())
	{
		if (vgui::IScheme *scheme = schemes->GetIScheme(schemes->GetScheme("ClientScheme")))
			m_CenterPrintFont = scheme->GetFont("CenterPrintText", true);
	}

	for (HudElementRegistration *record = HudElementRegistration::Head(); record; record = record->Next())
	{
		if (CHudElement *element = record->FactoryOf() ? record->FactoryOf()() : nullptr)
			AppendElement(element);
	}
	for (int i = 0; i < m_HudList.Count(); ++i)
		m_HudList[i]->InitElement();

	m_bHudTexturesLoaded = false;

	// Every element should have a block in the layout file and a parent.
	KeyValues *layout = new KeyValues("layout");
	IFileSystem *fileSystem = g_pFullFileSystem;
	if (fileSystem && layout->ReadFromFile(fileSystem, "scripts/HudLayout.res", nullptr))
	{
		for (int i = 0; i < m_HudList.Count(); ++i)
		{
			CHudElement *element = m_HudList[i];
			vgui::Panel *panel = PanelOf(element);
			if (!panel)
			{
				Msg("Non-vgui hud element %s\n", element->ElementName());
				continue;
			}
			bool found = false;
			for (KeyValues *key = layout->FirstChild(); key && !found; key = key->NextSibling())
				found = V_CompareNoCase(key->GetKeyNameText(), panel->PanelName()) == 0;
			if (!found)
			{
				Msg("Hud element '%s' doesn't have an entry '%s' in scripts/HudLayout.res\n", element->ElementName(),
					panel->PanelName());
			}
			if (!panel->ParentPanel())
				DevMsg("Hud element '%s'/'%s' doesn't have a parent\n", element->ElementName(), panel->PanelName());
		}
	}
	layout->Destroy();

	LoadIconScripts();
}

void CHud::LoadIconScripts()
{
	if (m_bHudTexturesLoaded)
		return;
	m_bHudTexturesLoaded = true;
	CHudTextureDict loaded;
	ReadBothTextureScripts(loaded);
	for (int i = loaded.First(); i != CHudTextureDict::InvalidIndex(); i = loaded.Next(i))
		AddNamedIcon(*loaded[i]);
	FreeTextureDictionary(loaded);
}

CHud::~CHud()
{
	// The HUD owns its elements: a library unloaded without its shutdown
	// still deletes them.
	ShutdownHud();
	for (int i = m_Icons.First(); i != CHudTextureDict::InvalidIndex(); i = m_Icons.Next(i))
	{
		m_Icons[i]->~CHudTexture();
		s_TexturePool.Free(m_Icons[i]);
	}
	m_Icons.Purge();
}

CHudTexture *CHud::LookupIcon(const char *name)
{
	const int index = m_Icons.Find(name);
	return index == CHudTextureDict::InvalidIndex() ? nullptr : m_Icons[index];
}

CHudTexture *CHud::AddIconUnder(const char *key, const CHudTexture &record)
{
	const int index = m_Icons.Find(key);
	if (index != CHudTextureDict::InvalidIndex())
		return m_Icons[index];
	void *block = s_TexturePool.AllocUnchecked();
	if (!block)
		return nullptr;
	CHudTexture *icon = new (block) CHudTexture();
	*icon = record;
	icon->PrepareForDrawing();
	m_Icons.Insert(key, icon);
	return icon;
}

CHudTexture *CHud::AddNamedIcon(const CHudTexture &record)
{
	return AddIconUnder(record.m_szShortName, record);
}

CHudTexture *CHud::AddSharedIcon(const CHudTexture &record)
{
	char key[512];
	if (record.m_bRenderUsingFont)
		V_FormatToBuffer(key, sizeof(key), "%s_c%i", record.m_szTextureFile, record.m_cCharacterInFont);
	else
		V_FormatToBuffer(key, sizeof(key), "%s_%i_%i_%i_%i", record.m_szTextureFile, record.m_Rect.left,
			record.m_Rect.top, record.m_Rect.right, record.m_Rect.bottom);
	return AddIconUnder(key, record);
}

void CHud::ReloadIconScripts()
{
	if (!m_bHudTexturesLoaded)
		return;
	// Every definition applies in turn: the last of a name stays in force.
	// Names not yet in the dictionary are not added and no icon changes kind.
	CHudTextureDict loaded;
	ReadBothTextureScripts(loaded);
	for (int i = loaded.First(); i != CHudTextureDict::InvalidIndex(); i = loaded.Next(i))
	{
		CHudTexture *icon = LookupIcon(loaded.GetElementName(i));
		if (!icon)
			continue;
		const CHudTexture &source = *loaded[i];
		V_CopyString(icon->m_szTextureFile, source.m_szTextureFile, sizeof(icon->m_szTextureFile));
		if (icon->m_bRenderUsingFont)
			continue;
		icon->m_Rect = source.m_Rect;
		icon->BindTexture();
	}
	FreeTextureDictionary(loaded);

	for (int i = m_Icons.First(); i != CHudTextureDict::InvalidIndex(); i = m_Icons.Next(i))
	{
		if (m_Icons[i]->m_bRenderUsingFont)
			m_Icons[i]->PrepareFont();
	}
}

void CHud::ShutdownHud()
{
	// Each destructor takes its element out of the list.
	while (m_HudList.Count() > 0)
	{
		const int last = m_HudList.Count() - 1;
		CHudElement *element = m_HudList[last];
		delete element;
		if (m_HudList.Count() > last)
			m_HudList.Remove(last);
	}
	m_HudList.Purge();
	m_bHudTexturesLoaded = false;
}

void CHud::LevelStarted()
{
	for (int i = 0; i < m_HudList.Count(); ++i)
		m_HudList[i]->HandleLevelStart();
}

void CHud::LevelEnded()
{
	for (int i = 0; i < m_HudList.Count(); ++i)
		m_HudList[i]->HandleLevelEnd();
}

void CHud::InitForVideoMode()
{
	for (int i = 0; i < m_HudList.Count(); ++i)
		m_HudList[i]->InitForVideoMode();
	ResetElements();
}

void CHud::ResetElements()
{
	// The viewport's animations are dropped before the resets and what the
	// resets start is finished after them.
	vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr;
	if (animator)
		animator->DropAllAnimations();
	for (int i = 0; i < m_HudList.Count(); ++i)
		m_HudList[i]->ResetElement();
	if (animator)
		animator->FinishAllAnimations();
	m_flMouseSensitivity = 0.0f;
	m_flMouseSensitivityFactor = 0.0f;
}

void CHud::HandleResetHudMessage(CBitReader &message)
{
	gHUD.ResetElements();
}

void CHud::FrameUpdate(bool active)
{
	m_iKeyBits &= ~((1 << 20) | (1 << 21));
	// The mode shows or hides its viewport, and the HUD in it, by
	// "cl_drawhud".
	if (ActiveClientMode)
		ActiveClientMode->UpdateMode();
}

bool CHud::IsHudHidden(int hideBits)
{
	if (!engine || !engine->IsInGame())
		return true;
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return true;
	const int mask = hidehud.GetInt() != 0 ? hidehud.GetInt() : player->m_Local.m_iHideHUD;
	if (mask & HUD_HIDE_ALL)
		return true;
	if ((hideBits & HUD_HIDE_WHEN_DEAD) && player->m_iHealth <= 0)
		return true;
	if ((hideBits & HUD_HIDE_WITHOUT_SUIT) && !player->m_Local.m_bWearingSuit)
		return true;
	return (mask & hideBits) != 0;
}

void CHud::AppendElement(CHudElement *element)
{
	if (!element)
		return;
	m_HudList.AddToTail(element);
	element->SetRegistered(true);
}

void CHud::DropElement(CHudElement *element)
{
	m_HudList.FindAndRemove(element);
}

CHudElement *CHud::FindHudElement(const char *name)
{
	for (int i = 0; name && i < m_HudList.Count(); ++i)
	{
		if (V_CompareNoCase(m_HudList[i]->ElementName(), name) == 0)
			return m_HudList[i];
	}
	DevWarning("Could not find Hud Element: %s\n", name ? name : "");
	return nullptr;
}

void CHud::ApplyHudScheme(vgui::IScheme *scheme)
{
	if (!scheme)
		return;
	m_clrNormal = scheme->GetColor("Normal", Color(255, 208, 64, 255));
	m_clrCaution = scheme->GetColor("Caution", Color(255, 48, 0, 255));
	m_clrYellowish = scheme->GetColor("Yellowish", Color(255, 160, 0, 255));
}

void CHud::UpdateElementVisibility()
{
	for (int i = 0; i < m_HudList.Count(); ++i)
	{
		CHudElement *element = m_HudList[i];
		const bool draw = element->WantsToDraw();
		element->SetActiveElement(draw);
		if (vgui::Panel *panel = PanelOf(element))
		{
			if (panel->IsVisibleState() != draw)
				panel->SetVisibleState(draw);
		}
		if (draw)
			element->ProcessInputHook();
	}
	if (C_BaseCombatWeapon *weapon = GetLocalActiveWeapon())
		weapon->OnHudInput();
}
