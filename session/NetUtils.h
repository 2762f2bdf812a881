#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// Small address and time helpers of the protocol code. Addresses are IPv4 in network order;
// ports are host order until they go into a socket address or a header.

// The idle function slow operations call while they wait; nonzero gives up.
using idle_func_t = int (*)(void* argument);

// 0 if equal, else -1 or 1 comparing the addresses as unsigned numbers in host order.
int compareaddresses(uint32_t a, uint32_t b);
// True when the first octet is 127.
bool LoopBackAddress(uint32_t address);
// IPv4 socket address with `ip` as given and `port` converted to network order.
void setsockaddr(sockaddr_in* address, uint32_t ip, uint16_t port);
// Dotted form as a length-prefixed string (at most 15 characters); `out` holds 16 bytes.
void make_addr_str(uint8_t* out, uint32_t ip);
std::string AddressToDotted(uint32_t ip);
// The dotted form's address (network order), or 0 when `text` is not a dotted address.
uint32_t DottedToAddress(const char* text);

// Milliseconds since the first call in the process (which returns 0), on the process clock.
uint32_t uptime();
// Sleeps `ms` milliseconds, fractions down to microseconds.
void msleep(double ms);

// Waits at most `seconds` for the socket to become readable, then reads once at most `size`
// bytes: the read's result, 0 on time-out, -1 on a wait error.
int timed_read(int socket, void* buffer, int size, double seconds);
// Reads everything until end of data, waiting 10 ms at a time and calling `idle` (if any)
// between waits. A heap string (free with free()) or null on error or when `idle` gave up.
char* read_response(int socket, idle_func_t idle, void* argument);
