// The prediction field copier and the prediction snapshots of client
// entities.
#include "client/input/predictioncopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/core/entity/baseentity.h"
#include "client/core/entity/predictablelist.h"
#include "client/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// A small described record: a base with an overridden integer, a derived
// record with one field of each kind that matters.
struct BaseRecord
{
	DECLARE_PREDICTION_MAP()
	int m_iBaseValue = 0;
	int m_iOverridden = 0;
};
struct Record : BaseRecord
{
	typedef BaseRecord BaseClass;
	DECLARE_PREDICTION_MAP()
	float m_flTolerant = 0.0f;
	int m_iNetworked = 0;
	int m_iPrivate = 0;
	int m_iLocal = 0;
	float m_Quats[2][4] = {};
};
} // namespace

BEGIN_PREDICTION_DESC_SIMPLE(BaseRecord)
	DEFINE_PRED_FIELD(m_iBaseValue, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iOverridden, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

PREDDESC_BODY_BEGIN(Record, BaseRecord::BuildPredictionDescMap())
	DEFINE_PRED_FIELD_TOL(m_flTolerant, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.1f),
	DEFINE_PRED_FIELD(m_iNetworked, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iPrivate, FIELD_INTEGER, FTYPEDESC_PRIVATE),
	DEFINE_PRED_FIELD(m_iLocal, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_iOverridden, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY_TOL(m_Quats, FIELD_QUATERNION, 2, FTYPEDESC_INSENDTABLE, 0.05f),
END_PREDICTION_DESC()

namespace
{
// Fields of every moved size, described out of their order in memory so
// that no two merge into one run, and two descriptions of the same four
// bytes (the later one written last).
struct SizesRecord
{
	DECLARE_PREDICTION_MAP()
	bool m_bFlag = false;
	short m_nShort = 0;
	int m_iInt = 0;
	Vector m_vecVector{0.0f, 0.0f, 0.0f};
	float m_Quat[4] = {};
	Vector m_vecPair[2] = {};
	char m_szName[5] = {};
	int m_iPadding = 0;
	int m_iInts[2] = {};
	char m_chBytes[3] = {};
	union
	{
		int m_iWhole = 0;
		short m_nHalf;
	};
};
} // namespace

BEGIN_PREDICTION_DESC_SIMPLE(SizesRecord)
	DEFINE_PRED_ARRAY(m_iInts, FIELD_INTEGER, 2, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_vecVector, FIELD_VECTOR, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_szName, FIELD_CHARACTER, 5, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bFlag, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_vecPair, FIELD_VECTOR, 2, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nShort, FIELD_SHORT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_Quat, FIELD_QUATERNION, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_chBytes, FIELD_CHARACTER, 3, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nHalf, FIELD_SHORT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iInt, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iWhole, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

namespace
{
int Compare(Record &pred, Record &net, bool report)
{
	PredictionDataCopy copy(PC_NETWORKED_ONLY, &pred, 0, &net, 0, true, report, false);
	return copy.TransferData("", -1, &Record::m_PredMap);
}

TEST(PredictionDataCopy, CopyWithoutErrorCheckCopiesEveryHandledFieldOfTheType)
{
	Record src, dest;
	src.m_iBaseValue = 1;
	src.m_flTolerant = 2.0f;
	src.m_iNetworked = 3;
	src.m_iPrivate = 4;
	src.m_iLocal = 5;
	src.m_iOverridden = 6;
	PredictionDataCopy all(PC_EVERYTHING, &dest, 0, &src, 0);
	// Without error check every handled field differs, and counts once.
	EXPECT_EQ(all.TransferData("", -1, &Record::m_PredMap), 6);
	EXPECT_EQ(dest.m_iBaseValue, 1);
	EXPECT_EQ(dest.m_flTolerant, 2.0f);
	EXPECT_EQ(dest.m_iNetworked, 3);
	EXPECT_EQ(dest.m_iPrivate, 0) << "private fields are never copied";
	EXPECT_EQ(dest.m_iLocal, 5);
	EXPECT_EQ(dest.m_iOverridden, 6);

	Record onlyNet;
	PredictionDataCopy net(PC_NETWORKED_ONLY, &onlyNet, 0, &src, 0);
	net.TransferData("", -1, &Record::m_PredMap);
	EXPECT_EQ(onlyNet.m_iNetworked, 3);
	EXPECT_EQ(onlyNet.m_iLocal, 0) << "copy type 2 leaves fields that are not networked";
}

// Plain copies after the first move the fields the first one noted: into a
// packed snapshot and back, of each copy type, time after time.
TEST(PredictionDataCopy, RepeatedPlainCopiesThroughAPackedSnapshotMoveTheSameFields)
{
	Record src;
	src.m_iBaseValue = 1;
	src.m_flTolerant = 2.5f;
	src.m_iNetworked = 3;
	src.m_iPrivate = 4;
	src.m_iLocal = 5;
	src.m_iOverridden = 6;
	for (int k = 0; k < 4; ++k)
	{
		src.m_Quats[0][k] = 10.0f + k;
		src.m_Quats[1][k] = 20.0f + k;
	}
	std::string packed(static_cast<size_t>(ComputePackedSize(&Record::m_PredMap)), '\0');
	for (int pass = 0; pass < 3; ++pass)
	{
		for (int type : {PC_EVERYTHING, PC_NON_NETWORKED_ONLY, PC_NETWORKED_ONLY})
		{
			std::fill(packed.begin(), packed.end(), '\0');
			Record dest;
			PredictionDataCopy save(type, packed.data(), 1, &src, 0);
			PredictionDataCopy restore(type, &dest, 0, packed.data(), 1);
			const int fields = type == PC_EVERYTHING ? 6 : (type == PC_NON_NETWORKED_ONLY ? 1 : 5);
			EXPECT_EQ(save.TransferData("", -1, &Record::m_PredMap), fields) << pass << " " << type;
			EXPECT_EQ(restore.TransferData("", -1, &Record::m_PredMap), fields) << pass << " " << type;
			const bool networked = type != PC_NON_NETWORKED_ONLY;
			const bool local = type != PC_NETWORKED_ONLY;
			EXPECT_EQ(dest.m_iBaseValue, networked ? 1 : 0) << pass << " " << type;
			EXPECT_EQ(dest.m_flTolerant, networked ? 2.5f : 0.0f) << pass << " " << type;
			EXPECT_EQ(dest.m_iNetworked, networked ? 3 : 0) << pass << " " << type;
			EXPECT_EQ(dest.m_iOverridden, networked ? 6 : 0) << pass << " " << type;
			EXPECT_EQ(dest.m_iPrivate, 0) << pass << " " << type;
			EXPECT_EQ(dest.m_iLocal, local ? 5 : 0) << pass << " " << type;
			EXPECT_EQ(dest.m_Quats[1][3], networked ? 23.0f : 0.0f) << pass << " " << type;
			EXPECT_EQ(dest.m_Quats[0][0], networked ? 10.0f : 0.0f) << pass << " " << type;
		}
	}
	// A copy that only counts moves nothing.
	Record untouched;
	PredictionDataCopy count(PC_EVERYTHING, &untouched, 0, &src, 0, false, false, false);
	EXPECT_EQ(count.TransferData("", -1, &Record::m_PredMap), 6);
	EXPECT_EQ(untouched.m_iNetworked, 0);
}

// A snapshot's save and restore of fields of every size, repeated: the
// copies after the first, which move the noted runs, leave what the first
// field-by-field copy left; where two fields describe the same bytes the
// one described later is written last, as in the walk.
TEST(PredictionDataCopy, RepeatedPlainCopiesOfEverySizeMatchTheFieldWalk)
{
	SizesRecord src;
	src.m_bFlag = true;
	src.m_nShort = -7;
	src.m_iInt = 11;
	src.m_vecVector = Vector(1.0f, 2.0f, 3.0f);
	for (int k = 0; k < 4; ++k)
		src.m_Quat[k] = 0.5f * k;
	src.m_vecPair[0] = Vector(4.0f, 5.0f, 6.0f);
	src.m_vecPair[1] = Vector(7.0f, 8.0f, 9.0f);
	memcpy(src.m_szName, "abcd", 5);
	src.m_iPadding = 99;
	src.m_iInts[0] = 12;
	src.m_iInts[1] = 13;
	memcpy(src.m_chBytes, "xyz", 3);
	src.m_iWhole = 0x11223344;
	const auto same = [](const SizesRecord &a, const SizesRecord &b) {
		return a.m_bFlag == b.m_bFlag && a.m_nShort == b.m_nShort && a.m_iInt == b.m_iInt &&
			   a.m_vecVector == b.m_vecVector && memcmp(a.m_Quat, b.m_Quat, sizeof(a.m_Quat)) == 0 &&
			   a.m_vecPair[0] == b.m_vecPair[0] && a.m_vecPair[1] == b.m_vecPair[1] &&
			   memcmp(a.m_szName, b.m_szName, sizeof(a.m_szName)) == 0 && a.m_iPadding == b.m_iPadding &&
			   a.m_iInts[0] == b.m_iInts[0] && a.m_iInts[1] == b.m_iInts[1] &&
			   memcmp(a.m_chBytes, b.m_chBytes, sizeof(a.m_chBytes)) == 0 && a.m_iWhole == b.m_iWhole;
	};
	std::string packed(static_cast<size_t>(ComputePackedSize(&SizesRecord::m_PredMap)), '\0');
	SizesRecord first;
	for (int pass = 0; pass < 3; ++pass)
	{
		std::fill(packed.begin(), packed.end(), '\0');
		SizesRecord dest;
		PredictionDataCopy save(PC_EVERYTHING, packed.data(), 1, &src, 0);
		PredictionDataCopy restore(PC_EVERYTHING, &dest, 0, packed.data(), 1);
		EXPECT_EQ(save.TransferData("", -1, &SizesRecord::m_PredMap), 11) << pass;
		// Packed, the two descriptions of the union hold its bytes twice.
		EXPECT_EQ(restore.TransferData("", -1, &SizesRecord::m_PredMap), 11) << pass;
		if (pass == 0)
		{
			first = dest;
			EXPECT_EQ(dest.m_iWhole, 0x11223344);
			EXPECT_EQ(dest.m_vecPair[1], Vector(7.0f, 8.0f, 9.0f));
			EXPECT_EQ(std::string(dest.m_szName), "abcd");
			EXPECT_EQ(dest.m_iPadding, 0) << "a field without a description is not moved";
		}
		else
			EXPECT_TRUE(same(dest, first)) << pass;
	}
	// A snapshot whose copy of the union's first half differs from its copy
	// of the whole: the whole, described after the half, is written last by
	// every restore.
	const short half = 5;
	const int halfOffset = FindPredictionField(&SizesRecord::m_PredMap, "m_nHalf")->secondOffset;
	memcpy(packed.data() + halfOffset, &half, sizeof(half));
	for (int pass = 0; pass < 2; ++pass)
	{
		SizesRecord dest;
		PredictionDataCopy restore(PC_EVERYTHING, &dest, 0, packed.data(), 1);
		restore.TransferData("", -1, &SizesRecord::m_PredMap);
		EXPECT_EQ(dest.m_iWhole, 0x11223344) << pass;
	}
}

TEST(PredictionDataCopy, ToleranceAndIntegerErrorCounts)
{
	Record pred, net;
	pred.m_flTolerant = 1.05f;
	net.m_flTolerant = 1.0f;
	// Within tolerance, and the quaternion's second element too.
	for (int k = 0; k < 4; ++k)
		pred.m_Quats[1][k] = 0.01f;
	EXPECT_EQ(Compare(pred, net, false), 0);

	// An integer difference counts twice (its comparison reports it, then
	// the field's report); only the first report is printed, with the count
	// it made, the class and the field.
	pred.m_iNetworked = 7;
	net.m_iNetworked = 4;
	CSpewCapture spew;
	EXPECT_EQ(Compare(pred, net, true), 2);
	EXPECT_EQ(spew.Text(), "\n001 Record::m_iNetworked - int differs (net 4 pred 7) diff(3)\n");
}

// Integers from the network may be anything: the reported difference of two
// at the ends of the range wraps (it used to overflow).
TEST(PredictionDataCopy, AnIntegerDifferenceAcrossTheRangeIsReportedWrapped)
{
	Record pred, net;
	pred.m_iNetworked = 202;
	net.m_iNetworked = -2147483463;
	CSpewCapture spew;
	EXPECT_EQ(Compare(pred, net, true), 2);
	EXPECT_EQ(spew.Text(),
		"\n001 Record::m_iNetworked - int differs (net -2147483463 pred 202) diff(-2147483631)\n");
}

TEST(PredictionDataCopy, OverriddenBaseFieldIsHandledOncePerPass)
{
	Record pred, net;
	pred.m_iOverridden = 1;
	// Compared by the derived entry only: 2 errors, not 4.
	EXPECT_EQ(Compare(pred, net, false), 2);
}

TEST(PredictionDataCopy, PackedLayoutPutsBaseFieldsFirstAndSkipsPrivateOnes)
{
	DataDescMap *map = &Record::m_PredMap;
	// Base: two ints (8); derived: float, int, (private), int, int, 2 quats.
	EXPECT_EQ(ComputePackedSize(map), 8 + 4 + 4 + 4 + 4 + 32);
	EXPECT_EQ(FindPredictionField(map, "M_FLTOLERANT")->secondOffset, 8);
	EXPECT_EQ(FindPredictionField(map, "nope"), nullptr);
}
} // namespace
