// PredictionDataCopy: copies and compares the predicted fields of one entity
// between the entity and a snapshot, field by field, driven by the entity's
// prediction description (a DataDescMap chain, game_shared/save/datadesc.h). Each
// field has an offset into the live object (fieldOffset) and one into a
// packed snapshot (secondOffset); each side of a copier says which applies.
//
// A transfer runs over the description and then its base descriptions; a
// field that a derived description overrides (FTYPEDESC_OVERRIDE, same name)
// is handled once per pass, by the derived field. Copy type 0 handles every
// field, 1 only fields that are not networked (FTYPEDESC_INSENDTABLE), 2 only
// networked ones; private fields (FTYPEDESC_PRIVATE) never; embedded records
// always, descending into their own description.
//
// Comparison results: 0 differs, 1 identical, 2 within tolerance. Without
// error check every field compares as differing (and is copied when copying
// is on). Each reported difference adds 1 to the error count; an integer
// difference is reported twice (by its comparison and by the field's
// report), so it adds 2. Reports go to the console as "%03i %s::%s - %s"
// (count, class, field, text), only the first report of a field is printed,
// and a "\n" line comes before the copier's first printed one. Entity
// handles print the entity indices they resolve to ("#%d", -1 for none) so
// that runs compare.
//
// "pwatchent" and "pwatchvar" name one entity and one field whose every
// transfer with an operation name is printed ("%i %s %s : %s\n": tick,
// operation, field, value).
#pragma once

#include "game_shared/save/datadesc.h"

// Comparison results.
enum
{
	PREDICTION_DIFFERS = 0,
	PREDICTION_IDENTICAL = 1,
	PREDICTION_WITHINTOLERANCE = 2,
};

// Copy types.
enum
{
	PC_EVERYTHING = 0,
	PC_NON_NETWORKED_ONLY = 1,
	PC_NETWORKED_ONLY = 2,
};

// Which offset a side uses.
enum
{
	TD_OFFSET_NORMAL = 0,
	TD_OFFSET_PACKED = 1,
};

// Called once per field while describing: class name, field name, the
// type's name, networked, excluded from error checks, the comparison's
// result (differs; within tolerance), the value text.
typedef void (*FN_FIELD_COMPARE)(const char *className, const char *fieldName, const char *fieldType,
	bool networked, bool noErrorCheck, bool differs, bool withinTolerance, const char *valueText);

class PredictionDataCopy
{
public:
	PredictionDataCopy(int copyType, void *dest, int destPacked, const void *src, int srcPacked,
		bool errorCheck = false, bool reportErrors = false, bool performCopy = true, bool describeFields = false,
		FN_FIELD_COMPARE callback = nullptr);

	// One transfer over the description chain; the error count.
	int TransferData(const char *operation, int entityIndex, DataDescMap *map);

	struct CopyPlan;

private:
	void TransferFields(DataDescMap *map, char *dest, const char *src);
	void HandleField(const FieldDesc *field, char *dest, const char *src);
	void ReportError(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
	void DescribeValue(int result, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
	void WatchValue(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
	void ComposeValueText(char *out, int size, const FieldDesc *field, const char *data);

	int m_nType;
	void *m_pDest;
	const void *m_pSrc;
	int m_nDestOffsetIndex;
	int m_nSrcOffsetIndex;
	bool m_bErrorCheck;
	bool m_bReportErrors;
	bool m_bDescribeFields;
	const FieldDesc *m_pCurrentField;
	const char *m_pCurrentClassName;
	DataDescMap *m_pCurrentMap;
	bool m_bShouldReport;
	bool m_bShouldDescribe;
	int m_nErrorCount;
	bool m_bPerformCopy;
	FN_FIELD_COMPARE m_FieldCompareFunc;
	const FieldDesc *m_pWatchField;
	const char *m_pOperation;
	bool m_bPrintedFirstError;
	// A plain copy's runs being noted while it transfers field by field.
	CopyPlan *m_pRecording;
};

// Whether "pwatchent" and "pwatchvar" watch the entity's transfers: only
// then does a transfer's operation name get printed.
bool PredictionWatchesEntity(int entityIndex);

// The name of a field type ("FIELD_FLOAT" ...); "" past the table's 26 names.
const char *PredictionFieldTypeName(int fieldType);

// Computes the packed layout of a description chain once (base first;
// embedded records take their own packed size) and answers its packed size.
int ComputePackedSize(DataDescMap *map);

// The field of that name (ignoring case) in the description, its bases and
// embedded records, or null.
const FieldDesc *FindPredictionField(DataDescMap *map, const char *name);

// The console variables the copier and the prediction read.
class ConVar;
extern ConVar cl_showerror;
extern ConVar pwatchent;
extern ConVar pwatchvar;
