namespace th { int platformLibraryAnchor = 0; }
