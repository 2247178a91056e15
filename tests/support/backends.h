#pragma once
// placeholder: filled in with the test database backends
