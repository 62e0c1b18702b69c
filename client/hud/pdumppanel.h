// CPDumpPanel ("HudPredictionDump"): a developer HUD element that lists,
// field by field, how one entity's predicted state compares with what the
// server sent. The prediction update fills it ("cl_pdump" <index>, or
// "cl_pclass" <prediction class> while "cl_pdump" is -1) whenever commands
// were acknowledged, and clears it when no entity was dumped.
//
// The fields run down columns 355 pixels apart from x = 20 (screen width /
// 375 of them, 1 to 5), from y = 60, under a heading per class (a new
// heading each time the class changes), each coloured by what the compare
// found: white not networked; 180,180,225 networked and checked; 150,180,150
// networked, not checked; then, when it differs, yellow within tolerance,
// red networked, 180,180,100 not networked. Rows past the last column are
// not drawn; a legend of the colours sits in the bottom right corner. The
// title "entity # <index>: class <map classname>" names the entity (the
// map classname falls back to the class's network or declared name), or
// "<type name> (classmap missing)" when the entity has no name at all.
// It hides when the entity is gone.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"
#include "client/core/entity/ehandle.h"

class C_BaseEntity;

class CPDumpPanel : public CHudElement, public vgui::Panel
{
public:
	struct DumpRecord
	{
		char classname[128];
		bool networked;
		char fieldstring[128]; // field name, a blank, the value text
		bool differs;
		bool withintolerance;
		bool noterrorchecked;
	};

	explicit CPDumpPanel(const char *elementName);
	~CPDumpPanel() override;

	const char *ElementClassName() override { return "CPDumpPanel"; }
	static const char *StaticClassName() { return "CPDumpPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Records to show and the base test.
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void PaintContents() override;

	// Lists the entity's predicted fields: its snapshot of command n - 1
	// against its networked snapshot when it is predicted, else itself
	// against itself.
	virtual void DumpEntity(C_BaseEntity *entity, int commandsAcknowledged);
	// Empties the list (memory kept).
	virtual void Clear();
	// One record; nothing without a field name. The type text is not kept.
	virtual void AddFieldReport(const char *className, const char *fieldName, const char *fieldType, bool networked,
		bool noErrorCheck, bool differs, bool withinTolerance, const char *value);

	// The colour of a record.
	static Color RecordColour(const DumpRecord &record);
	// How many columns a screen of that width gets.
	static int ColumnCount(int screenWide);

	int RecordCount() const { return m_DumpEntityInfo.Count(); }
	const DumpRecord &RecordAt(int index) const { return m_DumpEntityInfo[index]; }
	C_BaseEntity *DumpedEntity() const { return m_hDumpEntity.Get(); }

	vgui::FontId m_FontSmall = 0;  // "ItemFont"
	vgui::FontId m_FontMedium = 0; // "LabelFont"
	vgui::FontId m_FontBig = 0;    // "TitleFont"

private:
	void DrawText(vgui::FontId font, int x, int y, const Color &colour, const char *text);

	CUtlVector<DumpRecord> m_DumpEntityInfo;
	CHandle<C_BaseEntity> m_hDumpEntity;
};

// The one prediction dump panel while it exists (its constructor sets it,
// its destructor clears it); null otherwise.
CPDumpPanel *GetPredictionDumpPanel();
