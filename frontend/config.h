// The configuration file torva.rc: table sizes, search switches and the
// crazyhouse evaluation tables.
#pragma once

extern int config_loaded;

// Reads torva.rc from the current directory (or uses the defaults), builds
// the tropism tables and allocates the hash tables and evaluation cache.
// Every value starts from its default, so a file that ends early keeps the
// defaults of what it did not give; table values from the file are scaled
// by tropism_scale as they are read.
void read_configuration();
// The same without the file: every value its default, the tropism tables
// built and the tables allocated.
void use_default_configuration();
// The reading alone: every value from the file or its default, sizes that
// cannot be used refused; nothing is built or allocated.
void read_configuration_values();
// Puts every configuration value back to its built-in default.
void set_configuration_defaults();
