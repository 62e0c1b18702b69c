// Expression files read back: the input is the bytes of an expression file
// ("expressions/fuzz.vfe"). The manager loads it (checking every offset,
// count, name and index) and a face applies each of its expressions twice,
// choosing new group members the first time, and every key (and the keys
// just outside them) is mapped to a controller, and every phoneme code
// of its index table to its expression's weights. Whatever the bytes, a file is
// refused or used without reading outside it, group cycles end, and nothing
// is left behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "entitytestcontext.h"
#include "memoryfilesystem.h"
#include "server/animation/baseflex.h"
#include "game_shared/animation/flexexpressions.h"
#include "testmodels.h"
#include "tier1/appsystems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	CMemoryFileSystem files;
	files.AddFile("expressions/fuzz.vfe", std::string(reinterpret_cast<const char *>(data), size), "GAME");
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	{
		CEntityTestContext context;
		CTestModels models(context.Engine());
		models.Add("models/face.mdl", testmodels::FaceModel());
		CBaseFlex *face = context.Make<CBaseFlex>("funCBaseFlex", "face");
		face->AssignModel("models/face.mdl");
		if (void *file = g_FlexSceneFileManager.FindFile(face, "fuzz", true))
		{
			for (int pass = 0; pass < 2; ++pass)
			{
				for (int i = 0; i < ExpressionCount(file); ++i)
					face->ApplyFlexSetting(ExpressionAt(file, i)->Name(), 0.5f, file, file, pass == 0);
			}
			// The key mapping both libraries share, keys just outside the
			// file's included.
			for (int key = -1; key <= ExpressionFileKeyCount(file); ++key)
				face->FlexControllerLocalToGlobal(file, key);
			// The phoneme index table: every code (and the codes just outside
			// it) to its expression and that expression's weights.
			for (int code = -1; code <= 256; ++code)
			{
				ExpressionWeight *weights = nullptr;
				if (ExpressionRecord *shape = ExpressionAt(file, IndexedExpression(file, code)))
					ResolveExpressionWeights(shape, file, 0, &weights);
			}
		}
		g_FlexSceneFileManager.ShutdownSystem();
		context.RemoveEntities();
	}
	g_pFullFileSystem = saved;
	return 0;
}
