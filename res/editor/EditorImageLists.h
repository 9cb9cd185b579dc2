#pragma once
// The editor's image lists (the data module's small, large and structure pictures, each at four
// sizes by day and by night), drawn with the vector canvas and written as each list's packed stream
// ("LICZ"), type RCDATA, named after the list in upper case ("ILIMAGESDARK150").

class TResourceFolder;

void GenerateEditorImageLists(TResourceFolder* AFolder);
