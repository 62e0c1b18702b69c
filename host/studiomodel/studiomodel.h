// The model library: our model files (host/TMDL.md). It turns a model's
// source (host/studiomodel/mdlsource.h, parsed from .tmdl text or built in
// code) into model bytes, validates model bytes (model files are outside
// input), and builds the engine's virtual model of a model that includes
// others. The host's model loading, the tests, the fuzz targets and the
// `zyrmodel` command link it; the game libraries never do (they receive
// studio headers from the engine).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/studio.h"
#include "host/studiomodel/mdlsource.h"

// Parses .tmdl text into a model source. Every problem is appended to
// `problems` as "<fileName>:<line>: <what>"; a bad statement is skipped and
// the rest kept. True when there was no problem.
bool ParseTmdl(const char *text, size_t length, const char *fileName, MdlModel &model,
	std::vector<std::string> &problems);

// Writes the model bytes of a source (every record 4-byte aligned), and the
// bytes of its animation-block file into *animBlocks when asked (empty when
// no animation lies in a block). False, with the first problem in *error
// when asked, when the source breaks a rule of host/TMDL.md (an index out of
// range, too many bones, a name too long, a sequence that layers itself,
// animation data too long for their offsets); nothing is written then.
bool WriteStudioModel(const MdlModel &model, std::vector<uint8> &bytes, std::string *error = nullptr,
	std::vector<uint8> *animBlocks = nullptr);

// What the validator read of model bytes, and every problem it found.
struct StudioModelReport
{
	std::string name;                  // the header's name ("" when unreadable)
	int32 length = 0;                  // bytes
	int bones = 0;
	int boneControllers = 0;
	int hitboxSets = 0;
	int hitboxes = 0;                  // over all sets
	int animations = 0;
	int sequences = 0;
	int events = 0;                    // over all sequences
	int poseParameters = 0;
	int attachments = 0;
	int bodyParts = 0;
	int nodes = 0;
	int flexDescs = 0;
	int flexControllers = 0;
	int flexRules = 0;
	int ikChains = 0;
	std::vector<std::string> includeModels; // paths
	// One line per animation (the first 64): its frames, rate, and the bones
	// and channels its frame data move (or the block holding them).
	std::vector<std::string> animationLines;
	std::vector<std::string> problems; // in the order found; empty: the model is safe to read

	bool IsValid() const { return problems.empty(); }
};

// Checks model bytes against every rule of host/TMDL.md's "Validation":
// whatever it accepts is safe for every reader of engine/studio.h's records.
// Never reads outside [data, data + size).
StudioModelReport ValidateStudioModel(const void *data, size_t size);
// Checks animation block `block` (its bytes as loaded) of a model the
// validator accepted: the frame data and IK rules of every animation it
// holds lie inside it, as for block 0.
StudioModelReport ValidateAnimationBlock(const void *model, size_t modelSize, int block, const void *data,
	size_t size);
// The report as `zyrmodel --info` prints it (lines ending in "\n").
std::string FormatStudioModelReport(const StudioModelReport &report);

// Builds the virtual model of a model that includes others: group 0 is the
// model itself, then each included model (recursively, each model once, in
// the order the include records name them). `load` gives the handle of an
// included model's path (MODEL_CACHE_INVALID_HANDLE when it cannot be
// loaded: that include is left out); `headerOf` the header of a handle.
// Null when the model includes none, or (with the problem in *problem when
// asked) when its sequences and the included ones, merged, layer a sequence
// on itself or nest layers deeper than STUDIO_MAX_LAYER_DEPTH. The caller
// owns the result.
VirtualModel *BuildVirtualModel(ModelCacheHandle self, const StudioHeader *header,
	const std::function<ModelCacheHandle(const char *path)> &load,
	const std::function<const StudioHeader *(ModelCacheHandle handle)> &headerOf, std::string *problem = nullptr);
