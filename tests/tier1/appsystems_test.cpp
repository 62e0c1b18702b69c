/*
 * Tests how factories fill the engine's global interface pointers, and how CMaterialRef and
 * CTextureRef count references. The connection tests pass fake factories to ConnectCoreInterfaces
 * and ConnectEngineSystems and compare the resulting pointers with addresses in two static arrays;
 * nothing is called through those pointers. The reference tests put a CFakeMaterialSystem into
 * g_pActiveMaterialSystem, so lookups and creations reach it and the counts in its objects show
 * what the reference classes did. The pointers are shared by the whole program, so each fixture
 * clears the ones it sets, and the last test needs the material system to be null again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "spewcapture.h"
#include "engine/icolorcorrection.h"
#include "engine/icvar.h"
#include "engine/idatamodel.h"
#include "engine/idebugtextureinfo.h"
#include "engine/ielementframework.h"
#include "engine/ifilesystem.h"
#include "engine/iinputsystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/inetworksystem.h"
#include "engine/itexture.h"
#include "tier1/appsystems.h"
#include "tier1/materialref.h"

namespace
{
// Two fake factories that answer a fixed set of names with distinct
// addresses and record what they were asked.
char g_FirstObjects[16];
// Element i stands for name i of the matching list, so an array must be at least as long as its
// list; the longer list has 8 names.
char g_SecondObjects[16];
// Names are logged in the order asked, including those the factory does not know.
std::vector<std::string> g_FirstAsked;
std::vector<std::string> g_SecondAsked;

// Finds the name in the list and returns the address at the same index, or null for an unknown
// name. The status is 0 when found and 1 when not, and is written only if the caller passed a
// pointer for it.
void *Answer(const char *const *names, int count, char *objects, const char *name, int32 *status)
{
	for (int i = 0; i < count; ++i)
	{
		if (strcmp(names[i], name) == 0)
		{
			if (status)
				*status = 0;
			return &objects[i];
		}
	}
	if (status)
		*status = 1;
	return nullptr;
}

const char *const kFirstNames[] = {"VEngineCvar003", "VFileSystem017", "VMaterialSystem076",
	"COLORCORRECTION_VERSION_1"};
// VEngineCvar003 and VMaterialSystem076 are in both lists. For these two, the array that holds the
// address tells which factory answered.
const char *const kSecondNames[] = {"VEngineCvar003", "VDataModelVersion001", "VDmElementFrameworkVersion001",
	"VMaterialSystem076", "InputSystemVersion001", "NetworkSystemVersion001", "MaterialSystemHardwareConfig012",
	"DebugTextureInfo001"};

// The request is logged before it is answered, so misses are counted too. The connecting code is
// expected to pass no status pointer and to judge by the returned address alone.
void *FirstFactory(const char *name, int32 *status)
{
	g_FirstAsked.push_back(name);
	EXPECT_EQ(status, nullptr);
	return Answer(kFirstNames, ARRAYSIZE(kFirstNames), g_FirstObjects, name, status);
}

void *SecondFactory(const char *name, int32 *status)
{
	g_SecondAsked.push_back(name);
	EXPECT_EQ(status, nullptr);
	return Answer(kSecondNames, ARRAYSIZE(kSecondNames), g_SecondObjects, name, status);
}

// Turns an interface pointer into a plain address that can be compared with an element of the char
// arrays. The pointer must not be used in any other way, since no interface object lies behind it.
template <typename T> void *Addr(T *p)
{
	return static_cast<void *>(p);
}

class AppSystems : public testing::Test
{
protected:
	// Clearing before the test as well as after it matters because connecting skips pointers that
	// are already set: a leftover one would never be asked for.
	void SetUp() override { Reset(); }
	void TearDown() override { Reset(); }

	static void Reset()
	{
		DisconnectEngineSystems();
		// DisconnectEngineSystems leaves the core pointers alone, so they are cleared by hand.
		g_pCVar = g_pCVarAlias = nullptr;
		g_pDataModel = nullptr;
		g_pElementFramework = nullptr;
		g_FirstAsked.clear();
		g_SecondAsked.clear();
	}
};

TEST_F(AppSystems, FirstFactoryThatAnswersWins)
{
	// The null entry in the middle has to be skipped without ending the search, or the second
	// factory would never be reached.
	InterfaceFactory factories[] = {&FirstFactory, nullptr, &SecondFactory};
	ConnectCoreInterfaces(factories, 3);
	// Both factories know this name; the address in the first array shows that the earlier one
	// won.
	EXPECT_EQ(Addr(g_pCVar), &g_FirstObjects[0]);
	EXPECT_EQ(g_pCVarAlias, g_pCVar);
	EXPECT_EQ(Addr(g_pDataModel), &g_SecondObjects[1]);
	EXPECT_EQ(Addr(g_pElementFramework), &g_SecondObjects[2]);
	// The second factory is not asked for what the first already gave.
	EXPECT_EQ(g_FirstAsked, (std::vector<std::string>{"VEngineCvar003", "VDataModelVersion001",
								"VDmElementFrameworkVersion001"}));
	EXPECT_EQ(g_SecondAsked, (std::vector<std::string>{"VDataModelVersion001", "VDmElementFrameworkVersion001"}));
	// Engine systems are not part of the core group.
	EXPECT_EQ(g_pActiveMaterialSystem, nullptr);
	EXPECT_EQ(g_pFullFileSystem, nullptr);

	// Starts the logs again, so the counts below cover the engine systems alone.
	g_FirstAsked.clear();
	g_SecondAsked.clear();
	ConnectEngineSystems(factories, 3);
	EXPECT_EQ(Addr(g_pFullFileSystem), &g_FirstObjects[1]);
	EXPECT_EQ(Addr(g_pActiveMaterialSystem), &g_FirstObjects[2]);
	EXPECT_EQ(g_pMaterialSystemAlias, g_pActiveMaterialSystem);
	EXPECT_EQ(Addr(g_pColorCorrection), &g_FirstObjects[3]);
	EXPECT_EQ(g_pColorCorrectionAlias, g_pColorCorrection);
	EXPECT_EQ(Addr(g_pInputSystem), &g_SecondObjects[4]);
	EXPECT_EQ(Addr(g_pNetworkSystem), &g_SecondObjects[5]);
	EXPECT_EQ(Addr(g_pMaterialSystemHardwareConfig), &g_SecondObjects[6]);
	EXPECT_EQ(Addr(g_pDebugTextureInfo), &g_SecondObjects[7]);
	// The first factory is asked for all 7 engine systems. It answers 3 (file system, material
	// system, color correction), and the other 4 go on to the second factory.
	EXPECT_EQ(g_FirstAsked.size(), 7u);
	EXPECT_EQ(g_SecondAsked, (std::vector<std::string>{"InputSystemVersion001", "NetworkSystemVersion001",
								 "MaterialSystemHardwareConfig012", "DebugTextureInfo001"}));

	// Disconnecting clears the engine systems only.
	DisconnectEngineSystems();
	EXPECT_EQ(g_pFullFileSystem, nullptr);
	EXPECT_EQ(g_pActiveMaterialSystem, nullptr);
	EXPECT_EQ(g_pMaterialSystemAlias, nullptr);
	EXPECT_EQ(g_pInputSystem, nullptr);
	EXPECT_EQ(g_pNetworkSystem, nullptr);
	EXPECT_EQ(g_pMaterialSystemHardwareConfig, nullptr);
	EXPECT_EQ(g_pDebugTextureInfo, nullptr);
	EXPECT_EQ(g_pColorCorrection, nullptr);
	EXPECT_EQ(g_pColorCorrectionAlias, nullptr);
	EXPECT_EQ(Addr(g_pCVar), &g_FirstObjects[0]);
	EXPECT_EQ(Addr(g_pDataModel), &g_SecondObjects[1]);
}

TEST_F(AppSystems, MissingInterfacesStayNullAndAreAskedAgainLater)
{
	InterfaceFactory first[] = {&FirstFactory};
	ConnectEngineSystems(first, 1);
	EXPECT_EQ(g_pInputSystem, nullptr);
	EXPECT_EQ(g_pDebugTextureInfo, nullptr);
	// An empty list with a null pointer is accepted and changes nothing.
	ConnectEngineSystems(nullptr, 0);

	// Already connected pointers are kept; only the null ones are asked for.
	InterfaceFactory second[] = {&SecondFactory};
	ConnectEngineSystems(second, 1);
	// The second factory knows this name too, but the pointer from the first connection stays.
	EXPECT_EQ(Addr(g_pActiveMaterialSystem), &g_FirstObjects[2]);
	EXPECT_EQ(Addr(g_pInputSystem), &g_SecondObjects[4]);
	// Of the 7 engine systems 3 were already set, which leaves 4 to ask for.
	EXPECT_EQ(g_SecondAsked.size(), 4u);
}

// A fake material system whose objects count their references.
struct CFakeTexture : ITexture
{
	// Starts at 0, so every count seen in a test was added by a reference or by the fake's own
	// create method.
	int refs = 0;
	// Shows what the final count hides: 1, 0, 1 and 1, 2, 1 both end at 1, but the first would
	// have freed a real texture on the way.
	int timesFreed = 0; // how often the count fell to zero
	void IncrementReferenceCount() override { ++refs; }
	void DecrementReferenceCount() override
	{
		EXPECT_GT(refs, 0) << "count dropped below zero";
		if (--refs == 0)
			++timesFreed;
	}
};

struct CFakeMaterial : IMaterial
{
	int refs = 0;
	void IncrementReferenceCount() override { ++refs; }
	void DecrementReferenceCount() override
	{
		EXPECT_GT(refs, 0) << "count dropped below zero";
		--refs;
	}
};

// The arguments of one CreateRenderTargetTexture call. They are filled in by position, so the
// fields must stay in the order used by the push_back in that method.
struct RenderTargetCall
{
	int width, height, sizeMode, imageFormat, depthMode;
	uint32 textureFlags;
	bool flag;
};

// Records the arguments it gets and hands out counted objects. Ownership differs by method: the
// Find methods and CreateProceduralTexture return an object without adding a reference, while
// CreateMaterial and CreateRenderTargetTexture add one that belongs to the caller. The reference
// classes have to treat the two kinds differently.
class CFakeMaterialSystem : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain,
		const char *complainPrefix) override
	{
		// A std::string cannot be made from a null pointer, so a null group is stored as empty
		// text.
		lastGroup = textureGroup ? textureGroup : "";
		lastComplain = complain;
		lastPrefix = complainPrefix;
		// find does not insert, so an unknown name gives null and a lookup can fail as the tests
		// need.
		auto it = materials.find(name);
		return it == materials.end() ? nullptr : &it->second;
	}
	IMaterial *CreateMaterial(const char *name, KeyValues *keyValues) override
	{
		lastKeyValues = keyValues;
		CFakeMaterial &made = materials[name];
		++made.refs; // comes with the caller's reference
		return &made;
	}
	ITexture *FindTexture(const char *name, const char *textureGroup, bool complain) override
	{
		lastGroup = textureGroup ? textureGroup : "";
		lastComplain = complain;
		auto it = textures.find(name);
		return it == textures.end() ? nullptr : &it->second;
	}
	ITexture *CreateProceduralTexture(const char *name, const char *textureGroup, int width, int height,
		int imageFormat, int textureFlags) override
	{
		lastGroup = textureGroup;
		return &textures[name];
	}
	ITexture *CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat, int depthMode,
		uint32 textureFlags, bool flag) override
	{
		renderTargetCalls.push_back({width, height, sizeMode, imageFormat, depthMode, textureFlags, flag});
		// The call is already recorded, so the names start at "rt1" and the second call makes
		// "rt2".
		CFakeTexture &made = textures["rt" + std::to_string(renderTargetCalls.size())];
		++made.refs;
		return &made;
	}

	// The fake hands out pointers to the map's elements. std::map keeps elements in place when
	// others are inserted, so those pointers stay valid.
	std::map<std::string, CFakeMaterial> materials;
	std::map<std::string, CFakeTexture> textures;
	std::vector<RenderTargetCall> renderTargetCalls;
	std::string lastGroup;
	bool lastComplain = false;
	// Starts as a non-null text so that a null prefix passed to FindMaterial can be told from no
	// call at all.
	const char *lastPrefix = "unset";
	KeyValues *lastKeyValues = nullptr;
};

class MaterialRefs : public testing::Test
{
protected:
	void SetUp() override
	{
		// Indexing the map is enough to create an object with 0 references.
		fake.materials["a"];
		fake.materials["b"];
		fake.textures["t1"];
		fake.textures["t2"];
		g_pActiveMaterialSystem = &fake;
	}
	// The fake dies with the fixture, so the global pointer must not keep its address.
	void TearDown() override { g_pActiveMaterialSystem = nullptr; }

	int MatRefs(const char *name) { return fake.materials[name].refs; }
	int TexRefs(const char *name) { return fake.textures[name].refs; }

	CFakeMaterialSystem fake;
};

TEST_F(MaterialRefs, MaterialAcquireAssignRelease)
{
	{
		CMaterialRef ref("a", "Other textures", false);
		EXPECT_EQ(static_cast<IMaterial *>(ref), &fake.materials["a"]);
		EXPECT_EQ(MatRefs("a"), 1);
		EXPECT_EQ(fake.lastGroup, "Other textures");
		EXPECT_FALSE(fake.lastComplain);
		// The constructor was given no prefix and passes null on, replacing the initial "unset".
		EXPECT_EQ(fake.lastPrefix, nullptr);

		ref.Acquire("a", "Other textures"); // the same material: no second count
		EXPECT_EQ(MatRefs("a"), 1);
		// Acquire was called without the complain argument, so this is its default.
		EXPECT_TRUE(fake.lastComplain);
		ref.Acquire("b", "Other textures");
		EXPECT_EQ(MatRefs("a"), 0);
		EXPECT_EQ(MatRefs("b"), 1);

		CMaterialRef other;
		EXPECT_EQ(static_cast<IMaterial *>(other), nullptr);
		// Both references now hold "b", each with its own count.
		other.Assign(ref);
		EXPECT_EQ(MatRefs("b"), 2);
		// Assigning the material already held leaves the count at 2.
		other.Assign(&fake.materials["b"]);
		EXPECT_EQ(MatRefs("b"), 2);
		other.Assign(nullptr);
		EXPECT_EQ(MatRefs("b"), 1);

		// A failed lookup still gives up the material held before, so the reference ends empty
		// instead of keeping "b".
		ref.Acquire("missing", "Other textures");
		EXPECT_EQ(static_cast<IMaterial *>(ref), nullptr);
		EXPECT_EQ(MatRefs("b"), 0);

		ref.Acquire("a", "Other textures");
		ref.Acquire(nullptr, "Other textures"); // a null name empties the reference
		EXPECT_EQ(static_cast<IMaterial *>(ref), nullptr);
		EXPECT_EQ(MatRefs("a"), 0);

		ref.Acquire("a", "Other textures");
		ref.Release();
		ref.Release(); // releasing an empty reference does nothing
		EXPECT_EQ(MatRefs("a"), 0);
		// Holds a material again so that the destructor has something to release.
		ref.Acquire("a", "Other textures");
	}
	EXPECT_EQ(MatRefs("a"), 0); // the destructor released it
}

TEST_F(MaterialRefs, MaterialFromKeyValuesKeepsItsOwnReference)
{
	KeyValues *kv = reinterpret_cast<KeyValues *>(&fake); // only passed through
	{
		CMaterialRef ref("a", "Other textures");
		// The new material arrives with one reference for the caller. CMaterialRef takes that one
		// over, so the count is 1, not 2, and "a" is released.
		ref.CreateFromKeyValues("made", kv);
		EXPECT_EQ(fake.lastKeyValues, kv);
		EXPECT_EQ(MatRefs("a"), 0);
		EXPECT_EQ(MatRefs("made"), 1);
	}
	EXPECT_EQ(MatRefs("made"), 0);
}

TEST_F(MaterialRefs, TextureAssignAttachCopyRelease)
{
	CTextureRef ref;
	EXPECT_EQ(static_cast<ITexture *>(ref), nullptr);
	ref.Release(); // empty: nothing
	ref.Assign(&fake.textures["t1"]);
	EXPECT_EQ(TexRefs("t1"), 1);
	// Assigning the texture already held keeps exactly one count and never
	// lets it reach zero on the way.
	ref.Assign(&fake.textures["t1"]);
	EXPECT_EQ(TexRefs("t1"), 1);
	EXPECT_EQ(fake.textures["t1"].timesFreed, 0);
	{
		// A copy adds its own count and gives it back at the end of the block, leaving the
		// original's count untouched.
		CTextureRef copy(ref);
		EXPECT_EQ(static_cast<ITexture *>(copy), &fake.textures["t1"]);
		EXPECT_EQ(TexRefs("t1"), 2);
	}
	EXPECT_EQ(TexRefs("t1"), 1);
	ref.Assign(&fake.textures["t2"]);
	EXPECT_EQ(TexRefs("t1"), 0);
	EXPECT_EQ(TexRefs("t2"), 1);
	ref.Assign(nullptr);
	EXPECT_EQ(TexRefs("t2"), 0);
	EXPECT_EQ(static_cast<ITexture *>(ref), nullptr);

	CTextureRef attached;
	// Attach adds a count of its own: "t2" was back at 0 and is now at 1, so the caller need not
	// add one first.
	attached.Attach(&fake.textures["t2"]);
	EXPECT_EQ(TexRefs("t2"), 1);
	attached.Release();
	EXPECT_EQ(TexRefs("t2"), 0);
	EXPECT_EQ(static_cast<ITexture *>(attached), nullptr);
}

TEST_F(MaterialRefs, TextureLookupAndCreation)
{
	{
		CTextureRef ref;
		ref.Acquire("t1", "RenderTargets", true);
		EXPECT_EQ(TexRefs("t1"), 1);
		EXPECT_EQ(fake.lastGroup, "RenderTargets");
		ref.Acquire("t1", "RenderTargets", true);
		EXPECT_EQ(TexRefs("t1"), 1);
		ref.Acquire("missing", "RenderTargets", false);
		EXPECT_EQ(TexRefs("t1"), 0);
		EXPECT_EQ(static_cast<ITexture *>(ref), nullptr);

		// The fake returns a procedural texture without a reference, so the 1 seen here was added
		// by CTextureRef.
		ref.CreateProcedural("proc", "Procedural", 64, 32, 5, 0x4);
		EXPECT_EQ(TexRefs("proc"), 1);
		EXPECT_EQ(fake.lastGroup, "Procedural");

		// Render targets come with their own count: none is added.
		ref.CreateRenderTarget(1024, 1024, 0, 11, 2, false);
		// Replacing the held texture releases the old one, here and again for "rt1" below.
		EXPECT_EQ(TexRefs("proc"), 0);
		EXPECT_EQ(TexRefs("rt1"), 1);
		ref.CreateRenderTarget(256, 128, 1, 3, 3, true);
		EXPECT_EQ(TexRefs("rt1"), 0);
		EXPECT_EQ(TexRefs("rt2"), 1);
	}
	EXPECT_EQ(TexRefs("rt2"), 0);

	// Stops the test before the two elements are read if a call is missing.
	ASSERT_EQ(fake.renderTargetCalls.size(), 2u);
	const RenderTargetCall &a = fake.renderTargetCalls[0];
	EXPECT_EQ(a.width, 1024);
	EXPECT_EQ(a.height, 1024);
	EXPECT_EQ(a.sizeMode, 0);
	EXPECT_EQ(a.imageFormat, 11);
	EXPECT_EQ(a.depthMode, 2);
	// The caller of CreateRenderTarget gives no texture flags; CTextureRef supplies them. They are
	// 0xC here and 0xD in the second call, whose last argument is true.
	EXPECT_EQ(a.textureFlags, 0xCu);
	EXPECT_FALSE(a.flag);
	const RenderTargetCall &b = fake.renderTargetCalls[1];
	EXPECT_EQ(b.width, 256);
	EXPECT_EQ(b.height, 128);
	EXPECT_EQ(b.sizeMode, 1);
	EXPECT_EQ(b.imageFormat, 3);
	EXPECT_EQ(b.depthMode, 3);
	EXPECT_EQ(b.textureFlags, 0xDu);
	EXPECT_TRUE(b.flag);
}

TEST(MaterialRefsUnconnected, StayEmptyWithoutMaterialSystem)
{
	// This test uses no fixture, so it depends on the earlier ones having cleared the pointer.
	ASSERT_EQ(g_pActiveMaterialSystem, nullptr);
	CSpewCapture spew;
	// With no material system, lookups and creations must leave the references empty instead of
	// calling through the null pointer.
	CMaterialRef material("a", "Other textures");
	EXPECT_EQ(static_cast<IMaterial *>(material), nullptr);
	CTextureRef texture;
	texture.Acquire("t1", "RenderTargets");
	texture.CreateRenderTarget(16, 16, 0, 0, 0, false);
	EXPECT_EQ(static_cast<ITexture *>(texture), nullptr);
}

} // namespace
