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
