#pragma once
// Placeholder; the stand-in server lands here.
