#include "client/hud/hudanimationinfo.h"

#include <cstdio>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "client/hud/zyrrootpanel.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CHudAnimationInfo);

namespace
{
constexpr int kFirstX = 15;
constexpr int kFirstY = 50;
constexpr int kIndent = 10;
const char kCommandName[] = "cl_animationinfo";

bool DeclareAnimationInfoClass()
{
	using H = CHudAnimationInfo;
	vgui::ChainPanelMessageMap("CHudAnimationInfo", "Panel", &H::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudAnimationInfo", "Panel", &H::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"LabelFont", "m_LabelFont", "vgui::HFont", "DebugFixed", &vgui::PanelAnimVarMember<&H::m_LabelFont>},
		{"ItemFont", "m_ItemFont", "vgui::HFont", "DebugFixedSmall", &vgui::PanelAnimVarMember<&H::m_ItemFont>},
		{"LabelColor", "m_LabelColor", "Color", "DebugLabel", &vgui::PanelAnimVarMember<&H::m_LabelColor>},
		{"ItemColor", "m_ItemColor", "Color", "DebugText", &vgui::PanelAnimVarMember<&H::m_ItemColor>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudAnimationInfo", entry);
	return true;
}

// The panel named so below an engine panel, depth first, through the panel
// service (so panels of every module are searched).
vgui::Panel *FindPanelBelow(vgui::EnginePanel parent, const char *name)
{
	vgui::IPanelService *panels = vgui::PanelService();
	if (!panels || !parent)
		return nullptr;
	const int count = panels->GetChildCount(parent);
	for (int i = 0; i < count; ++i)
	{
		const vgui::EnginePanel child = panels->GetChild(parent, i);
		vgui::IClientPanel *client = child ? panels->GetClientPanel(child, vgui::ModuleNameBuffer()) : nullptr;
		if (client && client->AsPanel() && V_CompareNoCase(client->PanelName(), name) == 0)
			return client->AsPanel();
		if (vgui::Panel *found = FindPanelBelow(child, name))
			return found;
	}
	return nullptr;
}

void DrawInfoText(vgui::ISurface *surface, const char *text)
{
	wchar wide[512];
	WidenText(text, wide, sizeof(wide));
	surface->DrawPrintText(wide, WideTextLength(wide));
}

void CC_AnimationInfo()
{
	auto *element = dynamic_cast<CHudAnimationInfo *>(gHUD.FindHudElement("CHudAnimationInfo"));
	if (!element || !engine)
		return;
	const int count = engine->Cmd_Argc();
	element->WatchNamed(count, count == 2 ? engine->Cmd_Argv(1) : nullptr);
}

ConCommand cl_animationinfo(kCommandName, CC_AnimationInfo, "Hud element to examine.", 0,
	&CHudAnimationInfo::CompleteElementNames);
} // namespace

CHudAnimationInfo::CHudAnimationInfo(const char *elementName)
	: CHudElement(elementName), vgui::Panel(nullptr, "HudAnimationInfo")
{
	static bool s_Declared = DeclareAnimationInfoClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetActiveElement(true);
	SetHideFlags(0);
	SetDrawOrder(100);
}

vgui::PanelMessageMap *CHudAnimationInfo::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudAnimationInfo");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudAnimationInfo::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudAnimationInfo");
	return s_pMap;
}

bool CHudAnimationInfo::WantsToDraw()
{
	return WatchedPanel() && CHudElement::WantsToDraw();
}

void CHudAnimationInfo::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
	if (!scheme)
		return;
	m_LabelFont = scheme->GetFont("DebugFixed", true);
	m_ItemFont = scheme->GetFont("DebugFixedSmall", true);
	m_LabelColor = SchemeColor("DebugLabel", ForegroundColor(), scheme);
	m_ItemColor = SchemeColor("DebugText", ForegroundColor(), scheme);
}

void CHudAnimationInfo::WatchNamed(int argCount, const char *name)
{
	if (argCount != 2 || !name)
	{
		m_Watched.Assign(nullptr);
		return;
	}
	for (int i = 0; i < gHUD.ElementCount(); ++i)
	{
		CHudElement *element = gHUD.ElementAt(i);
		if (V_CompareNoCase(element->ElementName(), name) == 0)
		{
			m_Watched.Assign(dynamic_cast<vgui::Panel *>(element));
			return;
		}
	}
	if (vgui::Panel *found = FindPanelBelow(static_cast<vgui::EnginePanel>(ZyrRootPanelHandle()), name))
	{
		m_Watched.Assign(found);
		return;
	}
	Msg("No such element %s\n", name);
}

int CHudAnimationInfo::CompleteElementNames(const char *partial,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	// The command's name and the one character after it are not the
	// element's; a text that ends sooner matches every element.
	const size_t skip = sizeof(kCommandName);
	const char *rest = partial && strlen(partial) >= skip ? partial + skip : "";
	const size_t restLength = strlen(rest);
	int offered = 0;
	for (int i = 0; i < gHUD.ElementCount() && offered < COMMAND_COMPLETION_MAXITEMS; ++i)
	{
		const char *elementName = gHUD.ElementAt(i)->ElementName();
		if (restLength && V_CompareNoCaseN(elementName, rest, static_cast<int>(restLength)) != 0)
			continue;
		snprintf(commands[offered++], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", kCommandName, elementName);
	}
	return offered;
}

void CHudAnimationInfo::DrawItemLine(int &x, int &y, const Color &marker, const char *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetTextFont(m_ItemFont);
	surface->DrawSetTextColor(marker);
	surface->DrawSetTextPos(x, y);
	DrawInfoText(surface, "O->");
	surface->DrawSetTextColor(m_ItemColor);
	DrawInfoText(surface, text);
	const int height = surface->GetFontTall(m_ItemFont);
	y += height;
	if (y + height >= m_ScreenTall)
	{
		y = kFirstY;
		x += static_cast<int>(300.0f * (static_cast<float>(m_ScreenWide) / 640.0f));
	}
}

void CHudAnimationInfo::PaintContents()
{
	vgui::Panel *watched = WatchedPanel();
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!watched || !surface)
		return;
	vgui::PanelAnimVarMap *map = watched->ClassAnimationMap();
	if (!map)
		return;
	surface->GetScreenSize(m_ScreenWide, m_ScreenTall);
	int x = kFirstX, y = kFirstY;
	char line[512];
	for (; map; map = map->m_pBaseMap)
	{
		const char *className = map->m_pClassNameFunc ? map->m_pClassNameFunc() : "";
		surface->DrawSetTextFont(m_LabelFont);
		surface->DrawSetTextColor(m_LabelColor);
		surface->DrawSetTextPos(x, y);
		for (const char *c = className; *c; ++c)
			surface->DrawUnicodeChar(static_cast<unsigned char>(*c));
		y += surface->GetFontTall(m_LabelFont) + 1;
		x += kIndent;
		for (int i = 0; i < map->m_Entries.Count(); ++i)
		{
			const vgui::PanelAnimVarEntry &entry = map->m_Entries[i];
			Color marker(0, 0, 0, 0);
			char value[256];
			KeyValues *request = new KeyValues(entry.m_pScriptName);
			if (watched->AnswerInfoRequest(request))
			{
				if (request->GetValueType(entry.m_pScriptName) == KeyValues::TYPE_COLOR)
				{
					marker = request->ReadColor(entry.m_pScriptName);
					snprintf(value, sizeof(value), "%i, %i, %i, %i", marker.r(), marker.g(), marker.b(), marker.a());
				}
				else
					snprintf(value, sizeof(value), "%s", request->ReadString(entry.m_pScriptName, ""));
			}
			else
				snprintf(value, sizeof(value), "???");
			request->Destroy();
			snprintf(line, sizeof(line), "%-30s %-20s (%s)", entry.m_pScriptName, entry.m_pTypeName, value);
			DrawItemLine(x, y, marker, line);
		}
		x -= kIndent;
	}
	y += 10;
	int px, py, wide, tall;
	watched->GetPlacement(px, py, wide, tall);
	snprintf(line, sizeof(line), "%-30s %-20s (%i %i)", "Position", "pos", px, py);
	DrawItemLine(x, y, Color(0, 0, 0, 0), line);
	snprintf(line, sizeof(line), "%-30s %-20s (%i %i)", "Size", "size", wide, tall);
	DrawItemLine(x, y, Color(0, 0, 0, 0), line);
}
