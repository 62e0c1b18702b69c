/*
 * Gives client behaviour to several small networked map entities that set the look of the world,
 * plus one that exists to test networking. Static constructors build the receive tables, and the
 * network layer then fills the entities' fields through them. From there the data moves on in
 * different ways: shadow and sun values are pushed out whenever data changes, detail distances
 * wait to be read through a global accessor, and electric arcs arrive as messages and are queued
 * until the next think. Two file-level pointers hold the entities that other code looks up without
 * a handle.
 */
#include "client/world/environmententities.h"

#include <cstddef>
#include <cstdlib>

#include "client/core/classmap.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/clientshadowmgr.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

C_Test_ProxyToggle_Networkable *g_pProxyToggleTestEntity = nullptr;

namespace
{
// The controller constructed last, or null; kept up to date by the controller's constructor and
// destructor.
C_EnvDetailController *s_pDetailController = nullptr;

// The sun overlays' proxy radius.
const float kSunProxyRadius = 0.05f;

#define SHADOW_OFFSET(field) static_cast<int>(offsetof(C_ShadowControl, field))
#define SUN_OFFSET(field) static_cast<int>(offsetof(C_Sun, field))
#define DETAIL_OFFSET(field) static_cast<int>(offsetof(C_EnvDetailController, field))
#define TESLA_OFFSET(field) static_cast<int>(offsetof(C_Tesla, field))

// Each props array counts one placeholder besides its real entries, so adding a property means
// enlarging its array as well.
ReceiveProp s_ShadowProps[6];
ReceivePropTable s_ShadowTable;
ReceiveProp s_SunProps[10];
ReceivePropTable s_SunTable;
ReceiveProp s_DetailProps[3];
ReceivePropTable s_DetailTable;
ReceiveProp s_TeslaProps[4];
ReceivePropTable s_TeslaTable;
ReceiveProp s_ProxiedDataProps[2];
ReceivePropTable s_ProxiedDataTable;
ReceiveProp s_ProxyToggleProps[3];
ReceivePropTable s_ProxyToggleTable;

// "HDRColorScale" has no field: its value is both overlays' HDR scale.
void ReceiveProxySunHDRColorScale(const ReceiveProxyData *data, void *object, void *)
{
	// The property is registered with offset 0, so object is the sun itself. Both overlays exist
	// from the sun's constructor to its destructor, so they need no null check, and the setup in
	// OnDataChanged leaves the scale written here alone.
	C_Sun *sun = static_cast<C_Sun *>(object);
	sun->m_CoreOverlay->m_flHDRColorScale = data->m_Value.m_Float;
	sun->m_OuterGlowOverlay->m_flHDRColorScale = data->m_Value.m_Float;
}

struct EnvironmentTables
{
	// Each table starts with a placeholder in entry 0, which Setup leaves out by taking p + 1 and
	// n - 1. p and n are reused and must be reset for each table.
	EnvironmentTables()
	{
		ReceiveProp *p = s_ShadowProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_shadowDirection", SHADOW_OFFSET(m_shadowDirection), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_shadowColor", SHADOW_OFFSET(m_shadowColor), 4);
		MakeReceivePropFloat(p[n++], "m_flShadowMaxDist", SHADOW_OFFSET(m_flShadowMaxDist), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDisableShadows", SHADOW_OFFSET(m_bDisableShadows));
		s_ShadowTable.Setup(p + 1, n - 1, "DT_ShadowControl");

		p = s_SunProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		// The sun's table has no baseclass entry, so the render colour needs an entry of its own
		// here.
		MakeReceivePropIntegerWithProxy(p[n++], "m_clrRender", static_cast<int>(offsetof(C_Sun, m_clrRender)), 4,
			ReceiveProxyColour32);
		MakeReceivePropIntegerWithProxy(p[n++], "m_clrOverlay", SUN_OFFSET(m_clrOverlay), 4, ReceiveProxyColour32);
		MakeReceivePropVector(p[n++], "m_vDirection", SUN_OFFSET(m_vDirection), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bOn", SUN_OFFSET(m_bOn));
		MakeReceivePropInteger(p[n++], "m_nSize", SUN_OFFSET(m_nSize), 4);
		MakeReceivePropInteger(p[n++], "m_nOverlaySize", SUN_OFFSET(m_nOverlaySize), 4);
		MakeReceivePropInteger(p[n++], "m_nMaterial", SUN_OFFSET(m_nMaterial), 4);
		MakeReceivePropInteger(p[n++], "m_nOverlayMaterial", SUN_OFFSET(m_nOverlayMaterial), 4);
		MakeReceivePropFloat(p[n++], "HDRColorScale", 0, 4, 0, ReceiveProxySunHDRColorScale);
		s_SunTable.Setup(p + 1, n - 1, "DT_Sun");

		p = s_DetailProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(p[n++], "m_flFadeStartDist", DETAIL_OFFSET(m_flFadeStartDist), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flFadeEndDist", DETAIL_OFFSET(m_flFadeEndDist), 4, 0,
			ReceiveProxy_FloatToFloat);
		s_DetailTable.Setup(p + 1, n - 1, "DT_DetailController");

		p = s_TeslaProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		// The buffer's own size is passed on, so changing the length of the array in the class
		// needs no change here.
		MakeReceivePropString(p[n++], "m_SoundName", TESLA_OFFSET(m_SoundName),
			static_cast<int>(sizeof(C_Tesla::m_SoundName)));
		MakeReceivePropString(p[n++], "m_iszSpriteName", TESLA_OFFSET(m_iszSpriteName),
			static_cast<int>(sizeof(C_Tesla::m_iszSpriteName)));
		s_TeslaTable.Setup(p + 1, n - 1, "DT_Tesla");

		MakeReceivePropInteger(s_ProxiedDataProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(s_ProxiedDataProps[1], "m_WithProxy",
			static_cast<int>(offsetof(C_Test_ProxyToggle_Networkable, m_WithProxy)), 4);
		s_ProxiedDataTable.Setup(s_ProxiedDataProps + 1, 1, "DT_ProxyToggle_ProxiedData");

		p = s_ProxyToggleProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		// The nested table addresses the entity itself.
		MakeReceivePropTable(p[2], "blah", 0, 0, &s_ProxiedDataTable);
		s_ProxyToggleTable.Setup(p + 1, 2, "DT_ProxyToggle");
	}
} s_EnvironmentTables;

CClientClassRecord s_ShadowClass("CShadowControl", CreateNetworkedEntityOf<C_ShadowControl>, nullptr, &s_ShadowTable);
CClientClassRecord s_SunClass("CSun", CreateNetworkedEntityOf<C_Sun>, nullptr, &s_SunTable);
CClientClassRecord s_DetailClass("CEnvDetailController", CreateNetworkedEntityOf<C_EnvDetailController>, nullptr,
	&s_DetailTable);
CClientClassRecord s_TeslaClass("CTesla", CreateNetworkedEntityOf<C_Tesla>, nullptr, &s_TeslaTable);
CClientClassRecord s_ProxyToggleClass("CTest_ProxyToggle_Networkable",
	CreateNetworkedEntityOf<C_Test_ProxyToggle_Networkable>, nullptr, &s_ProxyToggleTable);
CClassMapRegistration<C_EnvDetailController> s_DetailControllerFactory("env_detail_controller",
	"CEnvDetailController");

// The sprite material of a model index: the model's name in "Other
// textures" (the empty name for index 0 or an unknown model).
IMaterial *SunMaterial(int modelIndex)
{
	const char *name = "";
	if (modelIndex != 0 && modelinfoclient)
	{
		if (const EngineModel *model = modelinfoclient->GetModel(modelIndex))
			name = modelinfoclient->GetModelName(model);
	}
	// Gives null when there is no material system, so a sprite's material can be null.
	return g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, "Other textures", true, nullptr) : nullptr;
}

void SetUpSunOverlay(C_SunGlowOverlay &overlay, const Vector &direction, const Vector &colour, int size,
	int materialIndex)
{
	// Rewrites direction and sprite on each call but leaves the HDR scale, the view-angle fade and
	// the on or off state to others. One size serves for both width and height, so the sprite is
	// square.
	overlay.m_vDirection = direction;
	overlay.m_nSprites = 1;
	overlay.m_Sprites[0].m_vColor = colour;
	overlay.m_Sprites[0].m_flHorzSize = static_cast<float>(size);
	overlay.m_Sprites[0].m_flVertSize = static_cast<float>(size);
	overlay.m_Sprites[0].m_pMaterial = SunMaterial(materialIndex);
	overlay.m_flProxyRadius = kSunProxyRadius;
}

uint8 ColourByte(uint32 colour, int index)
{
	// Index 0 is the lowest byte: for 0x00332211, index 0 gives 0x11 and index 2 gives 0x33. The
	// cast drops the higher bits.
	return static_cast<uint8>(colour >> (8 * index));
}
} // namespace

// ---------------------------------------------------------------------------
// Shadow control

void C_ShadowControl::OnDataChanged(int)
{
	// Each update, creating or later, pushes all four settings to the one shadow manager. With
	// several shadow controls, the one updated last decides.
	CClientShadowMgr *shadows = ClientShadowMgr();
	shadows->SetShadowDirection(m_shadowDirection);
	shadows->SetShadowColor(m_shadowColor.r, m_shadowColor.g, m_shadowColor.b);
	shadows->SetShadowDistance(m_flShadowMaxDist);
	shadows->SetShadowsDisabled(m_bDisableShadows);
}

// ---------------------------------------------------------------------------
// Sun

Vector SunCoreColour(uint8 r, uint8 g, uint8 b)
{
	// Scales the colour so that its strongest channel becomes 1, keeping the hue but dropping the
	// brightness: (200, 100, 50) gives (1, 0.5, 0.25).
	const uint8 brightest = r > g ? (r > b ? r : b) : (g > b ? g : b);
	// Black has no hue to keep and would divide by zero, so it becomes white.
	if (brightest == 0)
		return Vector(1.0f, 1.0f, 1.0f);
	const float scale = static_cast<float>(brightest);
	return Vector(static_cast<float>(r) / scale, static_cast<float>(g) / scale, static_cast<float>(b) / scale);
}

Vector SunGlowColour(uint8 r, uint8 g, uint8 b, const Vector &coreColour)
{
	// A black overlay colour counts as not set and takes the core's colour. Any other colour is
	// only divided by 255 and keeps its brightness: (51, 102, 255) gives (0.2, 0.4, 1).
	if (r == 0 && g == 0 && b == 0)
		return coreColour;
	return Vector(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f);
}

void C_SunGlowOverlay::ComputeSpriteLook(float dot, int sprite, float &horzSize, float &vertSize, Vector &color)
{
	const GlowSprite &glow = m_Sprites[sprite];
	// Without the fade, dot is ignored and the sprite keeps its set size; only the obstruction
	// scale dims it.
	if (!m_bFadeByViewAngle)
	{
		horzSize = glow.m_flHorzSize;
		vertSize = glow.m_flVertSize;
		color = glow.m_vColor * m_flGlowObstructionScale;
		return;
	}
	// 0.75 when looking straight at the sun, none from 0.9 down.
	const float slope = 0.75f / (1.0f - 0.9f);
	// The slope is 7.5, so a dot of 0.95 gives 0.75 - 0.05 * 7.5 = 0.375. The clamp below keeps
	// the result from going negative for smaller dots and holds it at 0.75 if rounding lifts dot
	// above 1.
	float factor = 0.75f + (dot - 1.0f) * slope;
	factor = factor < 0.0f ? 0.0f : (factor > 0.75f ? 0.75f : factor);
	// The size is six times the set one whatever the angle; the angle changes only the colour's
	// strength.
	horzSize = glow.m_flHorzSize * 6.0f;
	vertSize = glow.m_flVertSize * 6.0f;
	color = glow.m_vColor * (factor * m_flGlowObstructionScale);
}

// The sun owns both overlays for its whole life. They are made here, before any data can arrive,
// because the HDR proxy writes to them directly.
C_Sun::C_Sun() : m_CoreOverlay(new C_SunGlowOverlay), m_OuterGlowOverlay(new C_SunGlowOverlay)
{
	for (C_SunGlowOverlay *overlay : {m_CoreOverlay, m_OuterGlowOverlay})
	{
		overlay->m_bDirectional = true;
		overlay->m_bInSky = true;
	}
}

C_Sun::~C_Sun()
{
	delete m_CoreOverlay;
	delete m_OuterGlowOverlay;
}

void C_Sun::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// The core colour comes first because the glow falls back to it when the overlay colour is
	// black.
	const Vector core = SunCoreColour(ColourByte(m_clrRender, 0), ColourByte(m_clrRender, 1), ColourByte(m_clrRender, 2));
	const Vector glow = SunGlowColour(m_clrOverlay.r, m_clrOverlay.g, m_clrOverlay.b, core);
	SetUpSunOverlay(*m_CoreOverlay, m_vDirection, core, m_nSize, m_nMaterial);
	SetUpSunOverlay(*m_OuterGlowOverlay, m_vDirection, glow, m_nOverlaySize, m_nOverlayMaterial);
	// Only the outer glow fades with the view angle; the core keeps its size and strength wherever
	// the player looks.
	m_OuterGlowOverlay->m_bFadeByViewAngle = true;
	// Switched after the setup above, so an overlay that comes on already has this update's
	// direction, colour and material.
	if (m_bOn)
	{
		m_CoreOverlay->TurnOn();
		m_OuterGlowOverlay->TurnOn();
	}
	else
	{
		m_CoreOverlay->TurnOff();
		m_OuterGlowOverlay->TurnOff();
	}
}

// ---------------------------------------------------------------------------
// Detail controller

C_EnvDetailController::C_EnvDetailController()
{
	// The newest controller replaces an earlier one without touching it.
	s_pDetailController = this;
}

C_EnvDetailController::~C_EnvDetailController()
{
	// Clears the pointer only if it is still this controller. If A and then B are made and A is
	// destroyed, B stays current; destroying B leaves null even while A lives.
	if (s_pDetailController == this)
		s_pDetailController = nullptr;
}

C_EnvDetailController *CurrentDetailController()
{
	// Null while no controller is current, so callers have to check.
	return s_pDetailController;
}

// ---------------------------------------------------------------------------
// Tesla

C_Tesla::~C_Tesla()
{
	m_PendingArcs.Purge();
}

void C_Tesla::ReceiveEntityMessage(int classID, CBitReader &message)
{
	TeslaZapParams arc;
	// The reads follow the order of the fields in the message. Each one moves the reader on, so
	// leaving one out or swapping two would garble all that comes after.
	message.ReadCoordVector(arc.m_vecOrigin);
	// The message carries no angles, so they are set to zero here.
	arc.m_vecAngles.Init(0.0f, 0.0f, 0.0f);
	arc.m_nEntIndex = message.ReadShort();
	arc.m_flRadius = message.ReadFloat();
	// The cast to uint8 undoes the sign of ReadChar: a byte of 255 reads as -1, turns back into
	// 255 and gives 1.0, where a direct conversion would give a negative colour.
	const float r = static_cast<float>(static_cast<uint8>(message.ReadChar())) * (1.0f / 255.0f);
	const float g = static_cast<float>(static_cast<uint8>(message.ReadChar())) * (1.0f / 255.0f);
	const float b = static_cast<float>(static_cast<uint8>(message.ReadChar())) * (1.0f / 255.0f);
	arc.m_vColor.Init(r, g, b);
	// Must stay even though its value is dropped, or the beam count and the fields after it would
	// be read one byte early.
	message.ReadChar(); // read and not used
	arc.m_nBeams = message.ReadChar();
	arc.m_flBeamWidth = message.ReadFloat();
	arc.m_flTimeVisible = message.ReadFloat();
	// The sprite is not part of the message; it comes from the networked name.
	arc.m_pModelName = m_iszSpriteName;
	// The sound starts as soon as the message arrives, while the arc itself waits in the queue for
	// the next think.
	EmitSound(m_SoundName, 0.0f, nullptr);
	m_PendingArcs.AddToTail(arc);
	// Turns thinking on for the queued arc; RunClientThink turns it off again once the queue is
	// empty.
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

void C_Tesla::RunClientThink()
{
	// Builds the arcs in order of arrival, as new ones are added at the tail. Several messages
	// before one think are all handled in the same pass.
	for (unsigned short i = m_PendingArcs.Head(); i != m_PendingArcs.InvalidIndex(); i = m_PendingArcs.Next(i))
		FX_BuildTesla(m_PendingArcs[i]);
	// Emptied only after the loop, which still walks the list by index. Without this, the arcs
	// would be built again at the next think.
	m_PendingArcs.Purge();
	ScheduleClientThink(CLIENT_THINK_NEVER);
}

// ---------------------------------------------------------------------------
// Proxy toggle test entity

C_Test_ProxyToggle_Networkable::C_Test_ProxyToggle_Networkable()
{
	// Lets the console command below find the entity without a handle or a search.
	g_pProxyToggleTestEntity = this;
}

C_Test_ProxyToggle_Networkable::~C_Test_ProxyToggle_Networkable()
{
	g_pProxyToggleTestEntity = nullptr;
}

namespace
{
// A failed check stops the program: the test that runs it fails loudly.
void Test_ProxyToggle_EnsureValue()
{
	// The argument count includes the command's own name, so 2 means that a value was given. The
	// checks run in this order because the later lines use the argument and the entity without
	// testing them again.
	if (!engine || engine->Cmd_Argc() < 2)
		Error("Test_ProxyToggle_EnsureValue: requires value parameter.");
	if (!g_pProxyToggleTestEntity)
		Error("Test_ProxyToggle_EnsureValue: object doesn't exist on the client.");
	// atoi gives 0 for text that is not a number, so such an argument is compared as 0.
	const int wanted = atoi(engine->Cmd_Argv(1));
	if (g_pProxyToggleTestEntity->m_WithProxy != wanted)
		Error("Test_ProxyToggle_EnsureValue: value (%d) doesn't match wanted value (%d).",
			g_pProxyToggleTestEntity->m_WithProxy, wanted);
}

ConCommand test_proxytoggle_ensurevalue("Test_ProxyToggle_EnsureValue", Test_ProxyToggle_EnsureValue, nullptr,
	FCVAR_CHEAT);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ShadowControl, s_ShadowClass, s_ShadowTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_Sun, s_SunClass, s_SunTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_EnvDetailController, s_DetailClass, s_DetailTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_Tesla, s_TeslaClass, s_TeslaTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_Test_ProxyToggle_Networkable, s_ProxyToggleClass, s_ProxyToggleTable)
