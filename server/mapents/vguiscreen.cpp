/*
 * Keeps a screen's rectangle, panel name, overlay, attachment and flags on the server and sends
 * them to clients. Map keys fill the fields first, the spawn then builds the box and resets
 * attachment and flags, and activation turns the overlay's name into a material index. The setters
 * of networked fields compare first and call NoteNetworkVarChanged before storing, so a direct
 * write would skip that notice. Code that creates a screen must set its attachment and flags after
 * the spawn, or the spawn overwrites them.
 */
#include "server/mapents/vguiscreen.h"

#include <cstdio>
#include <cstring>

#include "engine/edict.h"
#include "engine/icollideable.h"
#include "engine/inetworkstringtable.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/save/saverestore.h"
#include "server/core/entity/baseentity.h"
#include "server/core/levellifecycle.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/player/precacheregistration.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(vgui_screen, CVGuiScreen);
REGISTER_ENTITY_FACTORY(vgui_screen_team, CVGuiScreen);
REGISTER_ENTITY_FACTORY(zyr_vguiscreen, CZYRVGuiScreen);

#define SCREEN_OFFSET(field) static_cast<int>(offsetof(CVGuiScreen, field))

// The bit counts limit the values: 5 bits carry attachments 0 to 31, 8 bits panel indices 0 to
// 255, and 3 bits the flags 0x1, 0x2 and 0x4. The overlay's 10 bits end at 1023, which is why that
// value can stand for no overlay. A new flag or a larger index needs a wider property here.
BEGIN_SEND_TABLE(DT_VGuiScreen)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flWidth", SCREEN_OFFSET(m_flWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flHeight", SCREEN_OFFSET(m_flHeight), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nAttachmentIndex", SCREEN_OFFSET(m_nAttachmentIndex), 4, 5, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nPanelName", SCREEN_OFFSET(m_nPanelName), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_fScreenFlags", SCREEN_OFFSET(m_fScreenFlags), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nOverlayMaterial", SCREEN_OFFSET(m_nOverlayMaterial), 4, 10, SPROP_UNSIGNED),
END_SEND_TABLE(DT_VGuiScreen)

IMPLEMENT_SERVER_CLASS_RECORD(CVGuiScreen, DT_VGuiScreen)

BEGIN_DATADESC(CVGuiScreen)
	DEFINE_CUSTOM_FIELD(m_nPanelName, &g_VguiScreenStringOps),
	DEFINE_FIELD(m_nAttachmentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_nOverlayMaterial, FIELD_INTEGER),
	DEFINE_FIELD(m_fScreenFlags, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flWidth, FIELD_FLOAT, "width"),
	DEFINE_KEYFIELD(m_flHeight, FIELD_FLOAT, "height"),
	DEFINE_KEYFIELD(m_strOverlayMaterial, FIELD_STRING, "overlaymaterial"),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetActive", InputSetActive),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetInactive", InputSetInactive),
END_DATADESC()

namespace
{
PrecacheRegistration s_ScreenPrecache(PrecacheClassByName, "vgui_screen");
} // namespace

CVGuiScreen::CVGuiScreen()
{
	m_nOverlayMaterial = VGUI_SCREEN_NO_OVERLAY;
}

CServerClassRecord *CVGuiScreen::GetNetworkClass()
{
	return &g_CVGuiScreen_ServerClass;
}

bool CVGuiScreen::ApplyKeyValue(const char *key, const char *value)
{
	// The cut writes into the text, so it is done on a copy. "panelname#2" is handled as
	// "panelname", and the base class gets the shortened name too.
	char name[256];
	V_CopyString(name, key ? key : "", sizeof(name));
	if (char *mark = strchr(name, '#'))
		*mark = '\0';
	if (!V_CompareNoCase(name, "panelname"))
	{
		SetPanelName(value);
		return true;
	}
	if (!V_CompareNoCase(name, "angles"))
	{
		// A null value or one with fewer than three numbers leaves the remaining angles at 0.
		QAngle angles(0.0f, 0.0f, 0.0f);
		if (value)
			sscanf(value, "%f %f %f", &angles.x, &angles.y, &angles.z);
		// The screen faces +z with up +y and right +x: a quarter turn about
		// y, then one about z, bring that basis onto the entity's.
		Matrix3x4 given, aboutY, aboutZ, turned, result;
		// The turns are multiplied on the right, so they act in the frame of the given angles, and
		// swapping them gives another orientation. For "0 0 0" the screen's +z ends up along world
		// +x, its +y along world +z and its +x along world +y.
		AnglesToMatrix3x4(angles, given);
		AnglesToMatrix3x4(QAngle(90.0f, 0.0f, 0.0f), aboutY);
		AnglesToMatrix3x4(QAngle(0.0f, 90.0f, 0.0f), aboutZ);
		ConcatMatrix3x4(given, aboutY, turned);
		ConcatMatrix3x4(turned, aboutZ, result);
		QAngle screen;
		Matrix3x4ToAngles(result, screen);
		SetAbsoluteAngles(screen);
		// Returning here keeps the base class from applying the unturned angles over these.
		return true;
	}
	return BaseClass::ApplyKeyValue(name, value);
}

void CVGuiScreen::SpawnEntity()
{
	PrecacheAssets();
	// The flag lets an entity without a model be sent, so it goes on before the transmit state is
	// worked out.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
	SetAttachmentIndex(0);
	CollisionProp()->SetSolidKind(SOLID_OBB);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// The sizes already hold the key values, so this call changes neither of them and serves to
	// build the collision box.
	SetActualSize(m_flWidth, m_flHeight);
	// Replaces the whole set of flags, so a teammates or view model flag set before the spawn is
	// lost.
	SetScreenFlags(VGUI_SCREEN_ACTIVE);
	StoreTakeDamageMode(0);
	m_fFlags |= FL_NOTARGET;
}

void CVGuiScreen::PrecacheAssets()
{
	if (m_strOverlayMaterial && m_strOverlayMaterial[0])
		PrecacheMaterialFile(m_strOverlayMaterial);
}

void CVGuiScreen::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// An overlay already chosen through SetOverlayMaterial, or restored from a save, is kept; the
	// map's name is used only while there is none.
	if (m_nOverlayMaterial == VGUI_SCREEN_NO_OVERLAY)
		SetOverlayMaterial(m_strOverlayMaterial ? m_strOverlayMaterial : "");
}

int CVGuiScreen::RecomputeTransmitState()
{
	if (MoveParentEntity())
		return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
	return BaseClass::RecomputeTransmitState();
}

void CVGuiScreen::SetActualSize(float width, float height)
{
	if (m_flWidth != width)
	{
		NoteNetworkVarChanged(&m_flWidth);
		m_flWidth = width;
	}
	if (m_flHeight != height)
	{
		NoteNetworkVarChanged(&m_flHeight);
		m_flHeight = height;
	}
	// A negative size stretches mins instead of maxs, which keeps mins at or below maxs. Width 32
	// and height -16 give (0, -16, -0.1) to (32, 0, 0.1).
	Vector mins(0.0f, 0.0f, -0.1f), maxs(0.0f, 0.0f, 0.1f);
	(width > 0.0f ? maxs.x : mins.x) = width;
	(height > 0.0f ? maxs.y : mins.y) = height;
	SetCollisionBounds(mins, maxs);
}

void CVGuiScreen::SetPanelName(const char *name)
{
	// A missing table, a null name and a failed add all end up as index 0, because
	// INVALID_STRING_INDEX would not fit the 8 bits sent.
	const int index = g_pStringTableVguiScreen && name ? g_pStringTableVguiScreen->AddString(name) : 0;
	const int stored = index == INVALID_STRING_INDEX ? 0 : index;
	if (m_nPanelName == stored)
		return;
	NoteNetworkVarChanged(&m_nPanelName);
	m_nPanelName = stored;
}

const char *CVGuiScreen::GetPanelName() const
{
	return g_pStringTableVguiScreen ? g_pStringTableVguiScreen->GetString(m_nPanelName) : nullptr;
}

void CVGuiScreen::SetOverlayMaterial(const char *name)
{
	// Index 0 counts as no material and is stored as 1023.
	const int index = GetMaterialIndex(name);
	const int stored = index != 0 ? index : VGUI_SCREEN_NO_OVERLAY;
	if (m_nOverlayMaterial == stored)
		return;
	NoteNetworkVarChanged(&m_nOverlayMaterial);
	m_nOverlayMaterial = stored;
}

void CVGuiScreen::SetAttachmentIndex(int index)
{
	if (m_nAttachmentIndex == index)
		return;
	NoteNetworkVarChanged(&m_nAttachmentIndex);
	m_nAttachmentIndex = index;
}

bool CVGuiScreen::IsVisibleToTeam(int team)
{
	if (!IsVisibleOnlyToTeammates() || team <= TEAM_UNASSIGNED)
		return true;
	CBaseEntity *owner = OwnerEntity();
	// A teammates-only screen without an owner has no team to compare with, so everyone sees it.
	return !owner || owner->TeamNumber() == team;
}

void CVGuiScreen::SetFlag(int bit, bool on)
{
	if (((m_fScreenFlags & bit) != 0) == on)
		return;
	// Changes one bit and leaves the others: clearing 0x4 in 0x5 leaves 0x1.
	SetScreenFlags(on ? (m_fScreenFlags | bit) : (m_fScreenFlags & ~bit));
}

void CVGuiScreen::SetScreenFlags(int flags)
{
	if (m_fScreenFlags == flags)
		return;
	NoteNetworkVarChanged(&m_fScreenFlags);
	m_fScreenFlags = flags;
}

CVGuiScreen *CreateVGuiScreen(const char *classname, const char *panelName, CBaseEntity *attachTo,
	CBaseEntity *owner, int attachmentIndex)
{
	CBaseEntity *created =
		CBaseEntity::CreateSpawned(classname, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), attachTo);
	// The classname may belong to any entity class, so the cast decides whether a screen was made;
	// it also gives null when nothing was created.
	auto *screen = dynamic_cast<CVGuiScreen *>(created);
	if (!screen)
	{
		// Another class's entity is no screen: it does not stay.
		if (created)
			UTIL_RemoveEntity(created);
		return nullptr;
	}
	screen->SetPanelName(panelName);
	screen->AttachAndFollow(attachTo, true);
	screen->AssignOwner(owner);
	screen->SetAttachmentIndex(attachmentIndex);
	return screen;
}

void DestroyVGuiScreen(CVGuiScreen *screen)
{
	if (screen)
		UTIL_RemoveEntity(screen);
}
