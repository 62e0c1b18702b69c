// vgui::Panel's control settings (the keys of a layout record it reads and
// writes, corner pinning) and its animatable variables.
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/settingkey.h"
#include "panels/tooltip.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// Initializing this constant runs the registration during static initialization. The value itself
// carries no information.
const bool s_PanelAnimationVarsDeclared = Panel::DeclareAnimationVars();

// A decimal integer: leading blanks skipped, an optional sign, digits up to
// the first other character; no digits give 0. Overlong digit strings wrap
// (unsigned arithmetic), never overflow.
int ParseDecimal(const char *text)
{
	while (*text == ' ' || *text == '\t')
		++text;
	// The sign is a factor in unsigned arithmetic: for "-12", 12 times 0xFFFFFFFF wraps to the bit
	// pattern of -12.
	uint32 sign = 1;
	if (*text == '-' || *text == '+')
	{
		if (*text == '-')
			sign = static_cast<uint32>(-1);
		++text;
	}
	uint32 value = 0;
	for (; *text >= '0' && *text <= '9'; ++text)
		value = value * 10u + static_cast<uint32>(*text - '0');
	return static_cast<int>(value * sign);
}

// Keeps the low 16 bits and reads them as signed, so values outside the range wrap: 70000 becomes
// 4464 and 40000 becomes -25536.
int16 CutTo16(int value)
{
	return static_cast<int16>(static_cast<uint16>(static_cast<uint32>(value) & 0xffffu));
}
} // namespace

// Registers the variables that scripts and layout records can set by name. The type name selects
// the converter through FindPropertyConverter, and the lambda gives the address of the member, so
// the two must agree.
bool Panel::DeclareAnimationVars()
{
	DeclarePanelAnimClass("Panel", nullptr, &Panel::StaticClassName);
	AddPanelAnimVar("Panel", {"alpha", "m_flAlpha", "float", "255", [](Panel *p) -> void * { return &p->m_Opacity; }});
	AddPanelAnimVar("Panel", {"PaintBackgroundType", "m_nPaintBackgroundType", "int", "0",
								 [](Panel *p) -> void * { return &p->m_BackdropStyle; }});
	AddPanelAnimVar("Panel", {"Texture1", "m_nBgTextureId1", "textureid", "vgui/hud/800corner1",
								 [](Panel *p) -> void * { return &p->m_CornerTextures[0]; }});
	AddPanelAnimVar("Panel", {"Texture2", "m_nBgTextureId2", "textureid", "vgui/hud/800corner2",
								 [](Panel *p) -> void * { return &p->m_CornerTextures[1]; }});
	AddPanelAnimVar("Panel", {"Texture3", "m_nBgTextureId3", "textureid", "vgui/hud/800corner3",
								 [](Panel *p) -> void * { return &p->m_CornerTextures[2]; }});
	AddPanelAnimVar("Panel", {"Texture4", "m_nBgTextureId4", "textureid", "vgui/hud/800corner4",
								 [](Panel *p) -> void * { return &p->m_CornerTextures[3]; }});
	return true;
}

PanelAnimVarMap *Panel::ClassAnimationMap()
{
	// Looked up once, on the first call, and reused for later ones.
	static PanelAnimVarMap *s_Map = FindOrAddPanelAnimationMap("Panel");
	return s_Map;
}

PanelAnimVarEntry *Panel::FindAnimVarEntry(const char *scriptName, PanelAnimVarMap *map)
{
	if (!scriptName)
		return nullptr;
	// A base chain that loops back stops at the map it started from.
	for (PanelAnimVarMap *walk = map; walk; walk = walk->m_pBaseMap)
	{
		// The given map is searched before its bases, so an entry in a derived class hides a base
		// entry of the same name. Names compare without case.
		for (PanelAnimVarEntry &entry : walk->m_Entries)
		{
			if (V_CompareNoCase(entry.m_pScriptName, scriptName) == 0)
				return &entry;
		}
		if (walk->m_pBaseMap == map)
			break;
	}
	return nullptr;
}

void Panel::ResetAnimVarsToDefaults(PanelAnimVarMap *map)
{
	// Cleared whoever calls, so a later ApplySchemeIfPending does not load the defaults again over
	// values set in the meantime.
	m_Flags &= static_cast<unsigned short>(~NEEDS_DEFAULT_SETTINGS);
	for (PanelAnimVarMap *walk = map; walk; walk = walk->m_pBaseMap)
	{
		for (PanelAnimVarEntry &entry : walk->m_Entries)
		{
			// An entry whose type has no converter is skipped and its member keeps its value.
			if (IPanelAnimationPropertyConverter *converter = FindPropertyConverter(entry.m_pTypeName))
				converter->LoadDefault(this, &entry);
		}
		// The same stop as in FindAnimVarEntry: a base chain that returns to its start ends here.
		if (walk->m_pBaseMap == map)
			break;
	}
}

namespace
{
// The settings keys, their symbols found once.
const SettingKey kXpos("xpos"), kYpos("ypos"), kZpos("zpos"), kWide("wide"), kTall("tall"),
	kIgnoreScheme("IgnoreScheme"), kVisible("visible"), kEnabled("enabled"), kTabPosition("tabPosition"),
	kPaintBackground("paintbackground"), kPaintBorder("paintborder"), kFieldName("fieldName"),
	kTooltipText("tooltiptext"),
	kAutoResize("AutoResize"), kPinCorner("PinCorner"), kPinnedCornerOffsetX("PinnedCornerOffsetX"),
	kPinnedCornerOffsetY("PinnedCornerOffsetY"), kUnpinnedCornerOffsetX("UnpinnedCornerOffsetX"),
	kUnpinnedCornerOffsetY("UnpinnedCornerOffsetY");
} // namespace

void Panel::ApplyAnimVarsFromRecord(PanelAnimVarMap *map, KeyValues *record)
{
	if (!record)
		return;
	// The record's keys drive the walk, not the map, so variables the record does not name keep
	// their values. Keys that are not animation variables, such as "xpos", find no entry and are
	// ignored.
	for (KeyValues *key = record->FirstChild(); key; key = key->NextSibling())
	{
		PanelAnimVarEntry *entry = FindAnimVarEntry(key->GetKeyNameText(), map);
		IPanelAnimationPropertyConverter *converter = entry ? FindPropertyConverter(entry->m_pTypeName) : nullptr;
		if (converter)
			converter->LoadValue(this, record, entry);
	}
}

bool Panel::ApplyInfoValues(KeyValues *record)
{
	if (!record)
		return false;
	// Here the record's own name is the variable's name. False tells the caller that no such
	// variable, or no converter for its type, was found.
	PanelAnimVarEntry *entry = FindAnimVarEntry(record->GetKeyNameText(), ClassAnimationMap());
	IPanelAnimationPropertyConverter *converter = entry ? FindPropertyConverter(entry->m_pTypeName) : nullptr;
	if (!converter)
		return false;
	converter->LoadValue(this, record, entry);
	return true;
}

const char *Panel::SettingsDescription()
{
	return "string fieldName, int xpos, int ypos, int wide, int tall, bool visible, bool enabled, int tabPosition, "
		   "corner pinCorner, autoresize autoResize, string tooltiptext";
}

// Reads a layout record into the panel. The order matters: defaults before the record's variables,
// and position and size before the pin offsets, which are worked out from them.
void Panel::ApplyControlSettings(KeyValues *record)
{
	if (!record)
		return;
	PanelAnimVarMap *map = ClassAnimationMap();
	// Pending defaults are loaded now. Left pending, they would later overwrite what the record
	// sets.
	if (m_Flags & NEEDS_DEFAULT_SETTINGS)
		ResetAnimVarsToDefaults(map);
	ApplyAnimVarsFromRecord(map, record);

	// The edge flags are rebuilt from the record. A coordinate the record leaves out keeps its
	// current value and loses its edge relation.
	m_BuildModeFlags &= static_cast<unsigned short>(
		~(BUILDMODE_X_FROM_RIGHT | BUILDMODE_X_FROM_CENTER | BUILDMODE_Y_FROM_BOTTOM | BUILDMODE_Y_FROM_CENTER));
	int screenWide = 0, screenTall = 0;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	int x = 0, y = 0;
	GetPlace(x, y);

	// An edge-relative coordinate: 'r' counts from the far edge, 'c' from
	// the centre.
	auto readCoordinate = [this, record](const SettingKey &key, int screen, int fromFar, int fromCenter, int &value) {
		KeyValues *entry = key.In(record);
		if (!entry)
			return;
		const char *text = entry->ReadString(nullptr, "");
		int flags = 0;
		if (*text == 'r' || *text == 'R')
		{
			flags = fromFar;
			++text;
		}
		else if (*text == 'c' || *text == 'C')
		{
			flags = fromCenter;
			++text;
		}
		m_BuildModeFlags = static_cast<unsigned short>(m_BuildModeFlags | flags);
		// On a screen 1024 wide, "r100" gives 1024 - 100 = 924 and "c-50" gives 512 - 50 = 462. A
		// plain number is used as it stands.
		int parsed = ParseDecimal(text);
		// The parsed number is scaled before it is combined with the screen size, because the
		// screen size is already in real pixels.
		if (IsProportionalLayout())
			parsed = SchemeService()->GetProportionalScaledValue(SchemeHandle(), parsed);
		if (flags == fromFar)
			value = static_cast<int>(static_cast<uint32>(screen) - static_cast<uint32>(parsed));
		else if (flags == fromCenter)
			value = static_cast<int>(static_cast<uint32>(parsed) + static_cast<uint32>(screen / 2));
		else
			value = parsed;
	};
	readCoordinate(kXpos, screenWide, BUILDMODE_X_FROM_RIGHT, BUILDMODE_X_FROM_CENTER, x);
	readCoordinate(kYpos, screenTall, BUILDMODE_Y_FROM_BOTTOM, BUILDMODE_Y_FROM_CENTER, y);
	MoveTo(x, y);

	// An absent key leaves the drawing order alone, whereas "enabled" and "tabPosition" below fall
	// back to 1 and 0.
	if (KeyValues *zpos = kZpos.In(record))
		SetDrawOrder(zpos->ReadInt(nullptr, 0));

	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	wide = kWide.ReadInt(record, wide);
	tall = kTall.ReadInt(record, tall);
	if (IsProportionalLayout())
	{
		// Absent keys scale the current size once more.
		wide = SchemeService()->GetProportionalScaledValue(SchemeHandle(), wide);
		tall = SchemeService()->GetProportionalScaledValue(SchemeHandle(), tall);
	}
	Resize(wide, tall);

	// Has to follow MoveTo and Resize, since it reads the placement they set.
	ApplyPinSettings(record);

	if (kIgnoreScheme.ReadInt(record, 0) != 0)
		ApplySchemeIfPending();

	// An absent key shows the panel. Values other than 0 and 1 leave its visibility unchanged.
	int visible = kVisible.ReadInt(record, 1);
	if (visible == 0)
		SetVisibleState(false);
	else if (visible == 1)
		SetVisibleState(true);

	SetEnabledState(kEnabled.ReadInt(record, 1) != 0);
	SetTabOrder(kTabPosition.ReadInt(record, 0));

	const char *tooltipText = kTooltipText.ReadString(record, "");
	if (tooltipText[0])
		GetTooltip()->SetText(tooltipText);

	// The default of -1 means the key is absent, and the flag then keeps its state. "paintborder"
	// works the same way.
	int paintBackground = kPaintBackground.ReadInt(record, -1);
	if (paintBackground >= 0)
		SetPaintBackgroundFlag(paintBackground != 0);
	int paintBorder = kPaintBorder.ReadInt(record, -1);
	if (paintBorder >= 0)
		SetPaintBorderFlag(paintBorder != 0);

	if (KeyValues *fieldName = kFieldName.In(record))
		SetPanelName(fieldName->ReadString(nullptr, ""));
}

// Works out how far the panel lies from its pinned corner and from the opposite one, lets the
// record override the four offsets, and packs the result into small fields.
void Panel::ApplyPinSettings(KeyValues *record)
{
	int x = 0, y = 0, w = 0, h = 0;
	GetPlacement(x, y, w, h);
	// Without a parent the panel's own size stands in, so the far offsets become x and y
	// themselves.
	int pw = w, ph = h;
	if (Panel *parent = ParentPanel())
		parent->GetExtent(pw, ph);

	int resize = kAutoResize.ReadInt(record, 0);
	int corner = kPinCorner.ReadInt(record, 0);

	// The far corner relative to the parent's far edges, in unsigned
	// arithmetic (sizes come from layout files; the offsets keep 16 bits).
	const int farX = static_cast<int>(static_cast<uint32>(x) + static_cast<uint32>(w) - static_cast<uint32>(pw));
	const int farY = static_cast<int>(static_cast<uint32>(y) + static_cast<uint32>(h) - static_cast<uint32>(ph));
	int pinnedX = 0, pinnedY = 0, unpinnedX = 0, unpinnedY = 0;
	// 0 is top left, 1 top right, 2 bottom left, 3 bottom right. With x 500, width 100 and a
	// parent 640 wide, farX is -40, which is the pinned X for corners 1 and 3. Other values start
	// from zero offsets.
	switch (corner)
	{
	case 0:
		pinnedX = x, pinnedY = y, unpinnedX = farX, unpinnedY = farY;
		break;
	case 1:
		pinnedX = farX, pinnedY = y, unpinnedX = x, unpinnedY = farY;
		break;
	case 2:
		pinnedX = x, pinnedY = farY, unpinnedX = farX, unpinnedY = y;
		break;
	case 3:
		pinnedX = farX, pinnedY = farY, unpinnedX = x, unpinnedY = y;
		break;
	default:
		break;
	}

	auto readOffset = [this, record](const SettingKey &key, int &value) {
		// An absent key keeps the offset computed above. In proportional layout only a value read
		// from the record is scaled, as the computed one is already in real pixels.
		if (!IsProportionalLayout())
		{
			value = key.ReadInt(record, value);
			return;
		}
		if (KeyValues *entry = key.In(record))
			value = SchemeService()->GetProportionalScaledValue(SchemeHandle(), entry->ReadInt(nullptr, 0));
	};
	readOffset(kPinnedCornerOffsetX, pinnedX);
	readOffset(kPinnedCornerOffsetY, pinnedY);
	readOffset(kUnpinnedCornerOffsetX, unpinnedX);
	readOffset(kUnpinnedCornerOffsetY, unpinnedY);

	// With no resizing the opposite corner is not tracked, so even offsets given in the record are
	// dropped.
	if (resize == 0)
		unpinnedX = unpinnedY = 0;

	// Corner in the low four bits, resize mode in the high four: corner 3 with resize 2 gives
	// 0x23.
	m_PinAndResize = static_cast<unsigned char>((corner & 0x0f) | ((resize & 0x0f) << 4));
	m_PinOffsetX = CutTo16(pinnedX);
	m_PinOffsetY = CutTo16(pinnedY);
	m_ResizeOffsetX = CutTo16(unpinnedX);
	m_ResizeOffsetY = CutTo16(unpinnedY);
}

// Writes the keys ApplyControlSettings reads, undoing its conversions: the edge offset is taken
// out first and the rest is normalized, the reverse of scaling and then adding the offset.
void Panel::WriteControlSettings(KeyValues *record)
{
	if (!record)
		return;
	record->WriteString("ControlName", ClassNameOf());
	record->WriteString("fieldName", PanelName());

	int screenWide = 0, screenTall = 0;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	int x = 0, y = 0;
	GetPlace(x, y);
	const bool proportional = IsProportionalLayout();
	auto normalize = [this, proportional](int value) {
		return proportional ? SchemeService()->GetProportionalNormalizedValue(SchemeHandle(), value) : value;
	};
	auto writeCoordinate = [&](const char *key, int value, int screen, int fromFar, int fromCenter) {
		char text[32];
		// The flags remembered from reading decide the form. On a screen 1024 wide, x 924 with the
		// right-edge flag is written as "r100", and x 462 with the centre flag as "c-50".
		if (m_BuildModeFlags & fromFar)
		{
			V_FormatToBuffer(text, sizeof(text), "r%d", normalize(static_cast<int>(static_cast<uint32>(screen) - static_cast<uint32>(value))));
			record->WriteString(key, text);
		}
		else if (m_BuildModeFlags & fromCenter)
		{
			V_FormatToBuffer(text, sizeof(text), "c%d", normalize(static_cast<int>(static_cast<uint32>(value) - static_cast<uint32>(screen / 2))));
			record->WriteString(key, text);
		}
		else
		{
			record->WriteInt(key, normalize(value));
		}
	};
	writeCoordinate("xpos", x, screenWide, BUILDMODE_X_FROM_RIGHT, BUILDMODE_X_FROM_CENTER);
	writeCoordinate("ypos", y, screenTall, BUILDMODE_Y_FROM_BOTTOM, BUILDMODE_Y_FROM_CENTER);
	// Tests the member instead of calling GetTooltip, so a panel without a tooltip writes no key.
	if (m_pTooltip && m_pTooltip->Text()[0])
		record->WriteString("tooltiptext", m_pTooltip->Text());

	int z = PanelService()->GetZPos(m_EnginePanel);
	// Zero is left out, and an absent "zpos" leaves the order alone on reading.
	if (z != 0)
		record->WriteInt("zpos", z);
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	record->WriteInt("wide", normalize(wide));
	record->WriteInt("tall", normalize(tall));
	record->WriteInt("AutoResize", AutoResizeMode());
	record->WriteInt("PinCorner", PinCorner());
	record->WriteInt("visible", IsVisibleState() ? 1 : 0);
	record->WriteInt("enabled", IsEnabledState() ? 1 : 0);
	record->WriteInt("tabPosition", m_TabPosition);
}
} // namespace vgui
