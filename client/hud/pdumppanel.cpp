/*
 * Lists an entity's fields on screen, coloured by how a predicted copy compares with the networked
 * one. DumpEntity clears the rows and runs a PredictionDataCopy, whose reports reach
 * AddFieldReport through ReportField and the shared pointer s_pDumpPanel. PaintContents later lays
 * the stored rows out in columns, under a title and beside a colour legend. The rows are text
 * taken at the time of the dump, so they don't follow the entity until DumpEntity is called again.
 * Once the entity is gone, painting drops them.
 */
#include "client/hud/pdumppanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/entity/baseentity.h"
#include "client/game/zyrmodemanager.h"
#include "client/hud/hudshared.h"
#include "client/input/predictioncopy.h"
#include "client/menus/baseviewport.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CPDumpPanel);

namespace
{
// ReportField is a plain function without a panel argument, so it finds its target here. The
// constructor sets it and the destructor clears it.
CPDumpPanel *s_pDumpPanel = nullptr;

// These are plain screen pixels: column n starts at 20 + n * 355, so the third column (n = 2)
// starts at 730.
constexpr int kColumnWidth = 355;
constexpr int kFirstColumnX = 20;
constexpr int kTopRow = 60;

// Each instantiation yields an ordinary function giving the address of one font member, which the
// animation variable table can store. The panel passed in must really be a CPDumpPanel, as the
// cast is unchecked.
template <vgui::FontId CPDumpPanel::*Member> void *FontOf(vgui::Panel *panel)
{
	return &(static_cast<CPDumpPanel *>(panel)->*Member);
}

// Returns a value only so that a static local in the constructor can run it exactly once.
bool DeclareDumpClass()
{
	vgui::ChainPanelMessageMap("CPDumpPanel", "Panel", &CPDumpPanel::StaticClassName);
	vgui::DeclarePanelAnimClass("CPDumpPanel", "Panel", &CPDumpPanel::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"ItemFont", "m_FontSmall", "vgui::HFont", "DefaultVerySmall", &FontOf<&CPDumpPanel::m_FontSmall>},
		{"LabelFont", "m_FontMedium", "vgui::HFont", "DefaultSmall", &FontOf<&CPDumpPanel::m_FontMedium>},
		{"TitleFont", "m_FontBig", "vgui::HFont", "Trebuchet24", &FontOf<&CPDumpPanel::m_FontBig>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CPDumpPanel", entry);
	return true;
}

vgui::Panel *DumpHudParent()
{
	// Without a client mode or viewport the result is null, and the panel is then constructed
	// without a parent.
	ClientModeZYRNormal *mode = GetClientModeZYRNormal();
	CBaseViewport *viewport = mode ? mode->GetViewportPanel() : nullptr;
	return dynamic_cast<vgui::Panel *>(viewport);
}

// The compare's report of each field, handed to the one panel.
void ReportField(const char *className, const char *fieldName, const char *fieldType, bool networked,
	bool noErrorCheck, bool differs, bool withinTolerance, const char *value)
{
	if (s_pDumpPanel)
		s_pDumpPanel->AddFieldReport(className, fieldName, fieldType, networked, noErrorCheck, differs,
			withinTolerance, value);
}

void ScreenSize(int &wide, int &tall)
{
	// Both sizes stay 0 when there is no surface.
	wide = tall = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(wide, tall);
}
} // namespace

CPDumpPanel *GetPredictionDumpPanel()
{
	return s_pDumpPanel;
}

CPDumpPanel::CPDumpPanel(const char *elementName)
	: CHudElement(elementName), vgui::Panel(DumpHudParent(), "HudPredictionDump")
{
	static bool s_Declared = DeclareDumpClass();
	(void)s_Declared;
	s_pDumpPanel = this;
	SetProportionalLayout(false);
}

CPDumpPanel::~CPDumpPanel()
{
	// Only the panel currently registered clears the pointer, so destroying an older one doesn't
	// cut off a newer one.
	if (s_pDumpPanel == this)
		s_pDumpPanel = nullptr;
	m_DumpEntityInfo.Purge();
}

vgui::PanelMessageMap *CPDumpPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CPDumpPanel");
	return s_pMap;
}

vgui::PanelAnimVarMap *CPDumpPanel::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CPDumpPanel");
	return s_pMap;
}

bool CPDumpPanel::WantsToDraw()
{
	// Without rows the panel isn't drawn at all, legend included.
	return m_DumpEntityInfo.Count() > 0 && CHudElement::WantsToDraw();
}

void CPDumpPanel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	// Repeated after the base class has applied the scheme, so that proportional layout ends up
	// off whatever the base did.
	SetProportionalLayout(false);
	SetPaintBackgroundFlag(false);
}

void CPDumpPanel::ApplyControlSettings(KeyValues *record)
{
	// Set before the base reads the record, so that its values are taken with proportional layout
	// off.
	SetProportionalLayout(false);
	vgui::Panel::ApplyControlSettings(record);
}

void CPDumpPanel::Clear()
{
	m_DumpEntityInfo.RemoveAll();
}

void CPDumpPanel::AddFieldReport(const char *className, const char *fieldName, const char *fieldType, bool networked,
	bool noErrorCheck, bool differs, bool withinTolerance, const char *value)
{
	if (!fieldName)
		return;
	DumpRecord record{};
	V_CopyString(record.classname, className ? className : "", sizeof(record.classname));
	snprintf(record.fieldstring, sizeof(record.fieldstring), "%s %s", fieldName, value ? value : "");
	// A value's text ends its line: the row is one line.
	const size_t length = strlen(record.fieldstring);
	// Only one trailing newline is removed: field "m_iHealth" with value "100\n" becomes the row
	// "m_iHealth 100".
	if (length > 0 && record.fieldstring[length - 1] == '\n')
		record.fieldstring[length - 1] = '\0';
	record.networked = networked;
	record.noterrorchecked = noErrorCheck;
	record.differs = differs;
	record.withintolerance = withinTolerance;
	m_DumpEntityInfo.AddToTail(record);
}

void CPDumpPanel::DumpEntity(C_BaseEntity *entity, int commandsAcknowledged)
{
	if (!entity)
		return;
	// By default the entity is compared with itself, which still lists its fields.
	void *destination = entity;
	const void *source = entity;
	bool packed = false;
	// A predicted entity without its snapshots (not set up yet) is listed
	// against itself too.
	if (entity->GetPredictionEligible() && entity->HasPredictionSlots())
	{
		// Slots count from 0, so with 3 commands acknowledged the state after the third is in slot
		// 2. Both this slot and the networked snapshot must exist before either pointer is
		// switched.
		void *slot = entity->GetPredictionSlot(commandsAcknowledged - 1);
		if (slot && entity->GetNetworkedSnapshot())
		{
			destination = entity->GetNetworkedSnapshot();
			source = slot;
			packed = true;
		}
	}
	Clear();
	// One offset kind serves both sides, because they are either two packed snapshots or the live
	// entity twice. Mixing a snapshot with normal offsets would read the wrong bytes.
	const int offsets = packed ? TD_OFFSET_PACKED : TD_OFFSET_NORMAL;
	PredictionDataCopy copier(PC_EVERYTHING, destination, offsets, source, offsets, true, true, false, true,
		&ReportField);
	copier.TransferData("", -1, entity->GetPredictionDescription());
	// Kept as a handle, so that PaintContents can tell when the entity no longer exists.
	m_hDumpEntity = entity;
}

Color CPDumpPanel::RecordColour(const DumpRecord &record)
{
	Color colour(255, 255, 255, 255);
	const bool checked = !record.noterrorchecked;
	if (record.networked)
		colour = checked ? Color(180, 180, 225, 255) : Color(150, 180, 150, 255);
	// A difference overrides the colours above, and tolerance is tested before networking. A
	// networked field that differs beyond tolerance is red even if it isn't error checked. The
	// legend in PaintContents repeats these colours and has to change with them.
	if (record.differs)
	{
		if (record.withintolerance)
			colour = Color(255, 255, 0, 255);
		else if (record.networked)
			colour = Color(255, 0, 0, 255);
		else
			colour = Color(180, 180, 100, 255);
	}
	return colour;
}

int CPDumpPanel::ColumnCount(int screenWide)
{
	// 375 is the left margin of 20 plus one column of 355. A width of 1024 gives 2 columns, 2560
	// is held to 5, and a width of 0 still gives 1.
	return std::clamp(screenWide / 375, 1, 5);
}

void CPDumpPanel::DrawText(vgui::FontId font, int x, int y, const Color &colour, const char *text)
{
	// The surface is used unchecked here; PaintContents returns early when there is none.
	vgui::ISurface *surface = vgui::SurfaceService();
	wchar wide[512];
	WidenText(text, wide, sizeof(wide));
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	surface->DrawPrintText(wide, WideTextLength(wide));
}

void CPDumpPanel::PaintContents()
{
	C_BaseEntity *entity = m_hDumpEntity.Get();
	if (!entity)
	{
		Clear();
		return;
	}
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int screenWide = 0, screenTall = 0;
	ScreenSize(screenWide, screenTall);
	const int columns = ColumnCount(screenWide);
	// Three pixels less than the font's height packs the rows closer together.
	const int rowHeight = surface->GetFontTall(m_FontSmall) - 3;
	const int headingHeight = surface->GetFontTall(m_FontMedium);
	const int titleHeight = surface->GetFontTall(m_FontBig);

	// The title: the entity's map classname, which falls back to the class's
	// network or declared name when the class map has none for it (the
	// player, whose class the map knows only as its base's); an entity with
	// no name at all is titled by its type with the class map named missing.
	const char *mapName = entity->GetMapClassname();
	char title[512];
	if (mapName && mapName[0])
		snprintf(title, sizeof(title), "entity # %i: %s%s%s", entity->GetEntityIndex(), "class ", mapName, "");
	else
		snprintf(title, sizeof(title), "entity # %i: %s%s%s", entity->GetEntityIndex(), "",
			entity->GetDeclaredClassName(), " (classmap missing)");
	// Subtracting the title's height puts its lower edge at 58, just above the first row at 60.
	DrawText(m_FontBig, 10, 58 - titleHeight, Color(255, 255, 255, 255), title);

	int y = kTopRow;
	int column = 0;
	// Starting from an empty name, rows without a class name at the top of the list get no
	// heading.
	const char *currentClass = "";
	for (int i = 0; i < m_DumpEntityInfo.Count() && column < columns; ++i)
	{
		const DumpRecord &record = m_DumpEntityInfo[i];
		const int x = kFirstColumnX + column * kColumnWidth;
		// A heading appears whenever the class changes from the row before, so a class that comes
		// back later is headed again. A class that runs on into a new column is not.
		if (V_CompareNoCase(record.classname, currentClass) != 0)
		{
			y += 2;
			DrawText(m_FontMedium, x - 10, y, Color(0, 255, 100, 255), record.classname);
			y += headingHeight - 1;
			currentClass = record.classname;
		}
		DrawText(m_FontSmall, x, y, RecordColour(record), record.fieldstring);
		y += rowHeight;
		// Leaves a margin at the bottom. With rows of 10 on a screen 768 tall the limit is 698: a
		// row drawn at 690 moves y to 700, and the next row starts a new column. Rows left after
		// the last column are not drawn.
		if (y >= screenTall - rowHeight - 60)
		{
			++column;
			y = kTopRow;
		}
	}

	static const struct
	{
		const char *text;
		Color colour;
	} kLegend[] = {
		{"Not networked, no differences", Color(255, 255, 255, 255)},
		{"Networked, not checked", Color(150, 180, 150, 255)},
		{"Networked, error checked", Color(180, 180, 225, 255)},
		{"Differs, but within tolerance", Color(255, 255, 0, 255)},
		{"Differs, but not networked", Color(180, 180, 100, 255)},
		{"Differs, networked", Color(255, 0, 0, 255)},
	};
	// The first line's width places the whole legend: that line ends 5 pixels from the right edge,
	// and the others share its left edge.
	int legendWidth = 0;
	for (const char *c = kLegend[0].text; *c; ++c)
		legendWidth += surface->GetCharacterWidth(m_FontSmall, static_cast<unsigned char>(*c));
	const int legendX = screenWide - 5 - legendWidth;
	// Starting seven rows above the 80 pixel margin leaves one row's height free below the six
	// lines.
	int legendY = screenTall - 80 - 7 * rowHeight;
	for (const auto &line : kLegend)
	{
		DrawText(m_FontSmall, legendX, legendY, line.colour, line.text);
		legendY += rowHeight;
	}
}
