// Makes the libraries' precompiled header; nothing else.
