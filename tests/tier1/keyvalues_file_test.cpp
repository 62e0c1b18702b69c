#include <gtest/gtest.h>

#include "keyvaluestest.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

TEST(KeyValues, SaveAndReadFilesThroughTheFileSystem)
{
	CMemoryFileSystem fs;
	fs.SetReadAlignment(512);
	// Names no other test uses: the process keeps the first spelling of a name.
	KVPtr kv(new KeyValues("Saved", "lives", 1, "score", 2));
	EXPECT_TRUE(kv->SaveToFile(&fs, "out/saved.txt", "MOD"));
	EXPECT_EQ(fs.FileContents("out/saved.txt", "MOD"),
			  "\"Saved\"\n{\n\t\"lives\"\t\t\"1\"\n\t\"score\"\t\t\"2\"\n}\n");

	KVPtr loaded(new KeyValues(""));
	EXPECT_TRUE(loaded->ReadFromFile(&fs, "out/saved.txt", "MOD"));
	EXPECT_EQ(loaded->ReadInt("score"), 2);
	EXPECT_EQ(fs.LastReadBufferSize(), 512u);
	EXPECT_EQ(fs.LiveReadBuffers(), 0);
	EXPECT_EQ(fs.OpenFiles(), 0);

	// Missing files: false and no message on reading; a message on saving.
	{
		CSpewCapture spew;
		KVPtr missing(new KeyValues("m"));
		EXPECT_FALSE(missing->ReadFromFile(&fs, "nope.txt", "GAME"));
		EXPECT_EQ(spew.Text(), "");
		fs.SetReadOnly(true);
		EXPECT_FALSE(kv->SaveToFile(&fs, "ro.txt", nullptr));
		EXPECT_EQ(spew.DevText(), "KeyValues::SaveToFile: couldn't open file \"ro.txt\" in path \"NULL\".\n");
		fs.SetReadOnly(false);
	}

	// A write that fails is not reported as success.
	fs.SetWriteLimit(10);
	EXPECT_FALSE(kv->SaveToFile(&fs, "full.txt", "MOD"));
}
